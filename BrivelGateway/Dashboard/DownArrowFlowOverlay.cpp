/*
 * Gives the card's arrow overlay its downward pattern, animating only while both listening and
 * receiving flags are true. The base overlay draws whatever arrows the layout function returns for
 * a given size and time.
 */
#include "BrivelGateway/Dashboard/DownArrowFlowOverlay.h"

#include "BrivelGateway/WindowKit/GatewaySymbols.h"

#include <cmath>

namespace {

constexpr qreal columnWidth = 70;
constexpr qreal rowHeight = 44;

} // namespace

DownArrowFlowOverlay::DownArrowFlowOverlay(QWidget* parent) : ArrowFlowOverlay(GatewaySymbols::arrowDown, parent) {}

// Both setters pass the combined flag, so the order in which the card calls them does not matter.
void DownArrowFlowOverlay::setIsListening(bool listening)
{
    m_isListening = listening;
    setActive(m_isListening && m_isActive);
}

void DownArrowFlowOverlay::setIsActive(bool active)
{
    m_isActive = active;
    setActive(m_isListening && m_isActive);
}

QList<ArrowFlowOverlay::Arrow> DownArrowFlowOverlay::downArrows(qreal width, qreal height, double time)
{
    // Width 300 gives 300/70 = 4 columns at x 60, 120, 180 and 240. Width 140 gives 2, which is
    // raised to 4.
    const int columns = std::max(4, static_cast<int>(width / columnWidth));
    const qreal spacing = width / (columns + 1);
    const int rows = std::max(0, static_cast<int>(height / rowHeight));
    QList<Arrow> made;
    made.reserve(columns * (rows + 3));
    for (int column = 0; column < columns; ++column) {
        const double speed = 70 + (column % 3) * 20;
        // Each column's offset wraps after height plus one row. The rows from -1 to rows+1,
        // shifted up one row, keep the area covered while it scrolls.
        const double offset = std::fmod(time * speed, height + rowHeight);
        for (int row = -1; row <= rows + 1; ++row) {
            const qreal y = offset + rowHeight * row - rowHeight;
            // Truncating division: -1 for column + row = -1, else 0 or 1.
            const int checker = (column + row) % 2;
            made.append({QPointF(spacing * (column + 1), y), 0.18 + 0.06 * checker});
        }
    }
    return made;
}

QList<ArrowFlowOverlay::Arrow> DownArrowFlowOverlay::arrows(qreal width, qreal height, double time) const
{
    return downArrows(width, height, time);
}
