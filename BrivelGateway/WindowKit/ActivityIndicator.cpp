/*
 * Draws eight spokes around the centre, turning the painter by one eighth of a circle after each.
 * A 100 ms timer moves the brightest spoke on by one, so the highlight goes round once every 800
 * ms. The timer runs only between showEvent and hideEvent, so a hidden indicator schedules no
 * repaints.
 */
#include "BrivelGateway/WindowKit/ActivityIndicator.h"

#include <QColor>
#include <QPainter>

namespace {

constexpr int spokes = 8;

} // namespace

ActivityIndicator::ActivityIndicator(int size, QWidget* parent) : QWidget(parent), m_size(size)
{
    setFixedSize(size, size);
    m_turn.setInterval(100);
    connect(&m_turn, &QTimer::timeout, this, [this] {
        // Wraps through 0 to 7, so after step 7 spoke 0 is the brightest again.
        m_step = (m_step + 1) % spokes;
        update();
    });
}

QSize ActivityIndicator::sizeHint() const
{
    return {m_size, m_size};
}

void ActivityIndicator::showEvent(QShowEvent*)
{
    m_turn.start();
}

void ActivityIndicator::hideEvent(QHideEvent*)
{
    m_turn.stop();
}

void ActivityIndicator::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(width() / 2.0, height() / 2.0);
    const qreal radius = m_size / 2.0;
    for (int spoke = 0; spoke < spokes; ++spoke) {
        // The spoke at the current step is the brightest; those behind it fade.
        const int age = (m_step - spoke + spokes) % spokes;
        QColor colour = palette().color(QPalette::WindowText);   // light on the dark panel, dark in a window
        // Alpha falls by 0.1 for each step of age: the current spoke is opaque, and the one seven
        // steps behind is drawn at 0.3.
        colour.setAlphaF(static_cast<float>(1.0 - 0.1 * age));
        painter.setPen(QPen(colour, radius / 4, Qt::SolidLine, Qt::RoundCap));
        // Each spoke runs from 45% to 85% of the radius along the painter's current upward axis;
        // the rotation after it brings the next spoke into place.
        painter.drawLine(QPointF(0, -radius * 0.45), QPointF(0, -radius * 0.85));
        painter.rotate(360.0 / spokes);
    }
}
