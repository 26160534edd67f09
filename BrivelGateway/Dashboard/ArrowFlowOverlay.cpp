/*
 * Draws the overlay's moving arrows. While active, a timer calls update() about 30 times a second.
 * Each paint asks the subclass's arrows() for positions at now() and stamps the white symbol at
 * each position, with its opacity, onto an offscreen image. That image is masked with a vertical
 * fade and then copied to the widget. now() reads the injected clock when one is set and otherwise
 * counts seconds since 1 January 2001 UTC, so positions depend only on the time.
 */
#include "BrivelGateway/Dashboard/ArrowFlowOverlay.h"

#include "BrivelGateway/WindowKit/GatewaySymbols.h"

#include <QDateTime>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>

namespace {

constexpr int framesPerSecond = 30;
constexpr int arrowSize = 12;

// The clock's origin: 1 January 2001, 00:00 UTC.
const qint64 referenceMilliseconds = QDateTime(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC).toMSecsSinceEpoch();

} // namespace

ArrowFlowOverlay::ArrowFlowOverlay(const QString& symbol, QWidget* parent) : QWidget(parent), m_symbol(symbol)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    // 1000 / 30 truncates to 33 ms, so a frame falls about every 33 ms.
    m_frames.setInterval(1000 / framesPerSecond);
    connect(&m_frames, &QTimer::timeout, this, qOverload<>(&QWidget::update));
}

double ArrowFlowOverlay::now() const
{
    if (m_clock)
        return m_clock();
    return (QDateTime::currentMSecsSinceEpoch() - referenceMilliseconds) / 1000.0;
}

void ArrowFlowOverlay::setActive(bool active)
{
    if (active == m_active)
        return;
    m_active = active;
    if (active)
        m_frames.start();
    else
        m_frames.stop();
    update();
}

void ArrowFlowOverlay::paintEvent(QPaintEvent*)
{
    // Nothing is drawn while inactive or zero-sized, so a stopped overlay leaves the card
    // uncovered.
    if (!m_active || width() <= 0 || height() <= 0)
        return;
    const qreal ratio = devicePixelRatioF();
    // The canvas is sized in device pixels so the symbol stays sharp on high-density screens, and
    // it is separate from the widget so the fade mask acts on the arrows alone.
    QImage canvas(size() * ratio, QImage::Format_ARGB32_Premultiplied);
    canvas.setDevicePixelRatio(ratio);
    canvas.fill(Qt::transparent);
    {
        QPainter painter(&canvas);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        const QPixmap symbol = GatewaySymbols::pixmap(m_symbol, Qt::white, arrowSize, ratio);
        for (const Arrow& arrow : arrows(width(), height(), now())) {
            painter.setOpacity(arrow.opacity);
            painter.drawPixmap(arrow.centre - QPointF(arrowSize / 2.0, arrowSize / 2.0), symbol);
        }
        // Arrows fade in at the top edge and out at the bottom one.
        painter.setOpacity(1);
        // DestinationIn scales each canvas pixel by the gradient's alpha: zero at the top and
        // bottom edges, full across the middle third.
        painter.setCompositionMode(QPainter::CompositionMode_DestinationIn);
        QLinearGradient mask(0, 0, 0, height());
        mask.setColorAt(0, Qt::transparent);
        mask.setColorAt(1.0 / 3, Qt::white);
        mask.setColorAt(2.0 / 3, Qt::white);
        mask.setColorAt(1, Qt::transparent);
        painter.fillRect(rect(), mask);
    }
    QPainter(this).drawImage(0, 0, canvas);
}
