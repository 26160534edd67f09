/*
 * Paints a flat push button as a faint rounded rectangle holding the current title and a down
 * chevron, and sizes itself to fit them. The constructor fills a QMenu, owned by the button, with
 * one entry per given title; each entry emits titlePicked with its own title. A pick does not
 * change the button's text; the text changes only through setCurrentTitle, which also asks the
 * layout to take the new size. sizeHint and paintEvent use the same font and constants, so what
 * paint places fits the hinted size.
 */
#include "BrivelGateway/Dashboard/LogFilterMenuButton.h"

#include "BrivelGateway/WindowKit/GatewayColors.h"
#include "BrivelGateway/WindowKit/GatewayFonts.h"
#include "BrivelGateway/WindowKit/GatewaySymbols.h"

#include <QAction>
#include <QFontMetrics>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>

namespace {

constexpr int paddingX = 10;
constexpr int paddingY = 8;
constexpr int spacing = 6;
constexpr int chevronSize = 10;
constexpr qreal buttonCornerRadius = 8;

QFont titleFont()
{
    return GatewayFonts::system(12, QFont::DemiBold);
}

} // namespace

LogFilterMenuButton::LogFilterMenuButton(const QStringList& titles, QWidget* parent)
    : QPushButton(parent), m_menu(new QMenu(this))
{
    // Flat, so the style draws no button frame of its own under the painted shape.
    setFlat(true);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    for (const QString& title : titles) {
        QAction* entry = m_menu->addAction(title);
        // The title is captured by value, so each entry emits its own string. Duplicate titles
        // make separate entries that emit the same string.
        connect(entry, &QAction::triggered, this, [this, title] { emit titlePicked(title); });
    }
    // A press now pops up the menu instead of emitting a plain click.
    setMenu(m_menu);
}

void LogFilterMenuButton::setCurrentTitle(const QString& title)
{
    setText(title);
    // The width follows the text, so the layout has to ask for sizeHint again.
    updateGeometry();
    update();
}

QSize LogFilterMenuButton::sizeHint() const
{
    const QFontMetrics metrics(titleFont());
    // A title 50 pixels wide gives 10 + 50 + 6 + 10 + 10 = 86; the height is 8 + the larger of the
    // text height and 10 + 8.
    return {paddingX + metrics.horizontalAdvance(text()) + spacing + chevronSize + paddingX,
            paddingY + std::max(metrics.height(), chevronSize) + paddingY};
}

void LogFilterMenuButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), buttonCornerRadius, buttonCornerRadius);
    painter.fillPath(shape, GatewayColors::white(0.06));
    painter.setPen(QPen(GatewayColors::white(0.12), 1));
    painter.drawPath(shape);
    // The pressed shade is laid over both the fill and the border.
    if (isDown())
        painter.fillPath(shape, GatewayColors::black(0.15));

    const QColor foreground = GatewayColors::white(0.9);
    const QFontMetrics metrics(titleFont());
    const int titleWidth = metrics.horizontalAdvance(text());
    painter.setFont(titleFont());
    painter.setPen(foreground);
    painter.drawText(QRect(paddingX, 0, titleWidth + 1, height()), Qt::AlignLeft | Qt::AlignVCenter, text());
    // The chevron starts where sizeHint reserved room for it: after the left padding, the title
    // and the spacing.
    const int chevronLeft = paddingX + titleWidth + spacing;
    // The chevron is centred vertically and rendered at the screen's pixel ratio.
    painter.drawPixmap(QPoint(chevronLeft, (height() - chevronSize) / 2),
                       GatewaySymbols::pixmap(GatewaySymbols::chevronDown, foreground, chevronSize, devicePixelRatioF()));
}
