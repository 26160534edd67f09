/*
 * Supplies the up-drifting arrows to ArrowFlowOverlay as a pure function of size and time, and
 * passes setIsActive straight to setActive.
 */
#include "BrivelGateway/Dashboard/UpArrowFlowOverlay.h"

#include "BrivelGateway/WindowKit/GatewaySymbols.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr qreal columnWidth = 70;
constexpr qreal rowHeight = 44;

} // namespace

UpArrowFlowOverlay::UpArrowFlowOverlay(QWidget* parent) : ArrowFlowOverlay(GatewaySymbols::arrowUp, parent)
{
}

void UpArrowFlowOverlay::setIsActive(bool active)
{
    setActive(active);
}

QList<ArrowFlowOverlay::Arrow> UpArrowFlowOverlay::arrows(qreal width, qreal height, double time) const
{
    return upArrows(width, height, time);
}

QList<ArrowFlowOverlay::Arrow> UpArrowFlowOverlay::upArrows(qreal width, qreal height, double time)
{
    const int columns = std::max(4, static_cast<int>(std::floor(width / columnWidth)));
    const qreal spacing = width / (columns + 1);
    const int rows = std::max(0, static_cast<int>(std::floor(height / rowHeight)));
    QList<Arrow> made;
    made.reserve(columns * (rows + 3));
    for (int column = 0; column < columns; ++column) {
        const double speed = 70 + (column % 3) * 20;
        // Each column's offset wraps after every height + 44 of travel; at speed 70, a 200-high
        // column wraps after 244 / 70, about 3.5 s.
        const double base = height - std::fmod(time * speed, height + rowHeight);
        // Rows -1 to rows + 1 give rows + 3 arrows per column, which matches the reserve above and
        // covers the edges as base moves.
        for (int row = -1; row <= rows + 1; ++row) {
            const int shade = (column + row) % 2;   // -1, 0 or 1: a checkerboard
            // The second value is 0.12, 0.18 or 0.24 for a shade of -1, 0 or 1.
            made.append({QPointF(spacing * (column + 1), base + rowHeight * row), 0.18 + 0.06 * shade});
        }
    }
    return made;
}
