/*
 * Builds a card header row: a fixed 16-square symbol pixmap, a title that takes the stretch, an
 * 8-wide gap, and an optional trailing widget that the row adopts when one is given.
 */
#include "BrivelGateway/Dashboard/UnifiedCardHeader.h"

#include "BrivelGateway/WindowKit/GatewayColors.h"
#include "BrivelGateway/WindowKit/GatewayFonts.h"
#include "BrivelGateway/WindowKit/GatewaySymbols.h"
#include "BrivelGateway/WindowKit/FittingLabel.h"

#include <QHBoxLayout>
#include <QLabel>

namespace {

constexpr int iconSize = 16;
constexpr int minimumHeaderHeight = 22;

} // namespace

UnifiedCardHeader::UnifiedCardHeader(const QString& icon, const QString& title, const QColor& iconColor,
                                     QWidget* trailing, QWidget* parent)
    : QWidget(parent), m_icon(new QLabel(this)), m_title(new FittingLabel(title, this))
{
    // Rendered once, at the device pixel ratio the widget reports during construction.
    m_icon->setPixmap(GatewaySymbols::pixmap(icon, iconColor, iconSize, devicePixelRatioF()));
    m_icon->setFixedSize(iconSize, iconSize);

    m_title->setFont(GatewayFonts::system(13, QFont::DemiBold));
    m_title->setMinimumScaleFactor(0.72);
    // Copies the label's palette so that only the text colour changes.
    QPalette palette = m_title->palette();
    palette.setColor(QPalette::WindowText, GatewayColors::white(0.92));
    m_title->setPalette(palette);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    row->addWidget(m_icon, 0, Qt::AlignVCenter);
    row->addWidget(m_title, 1, Qt::AlignVCenter);
    row->addSpacing(8);   // the flexible space's least width, between the row's own gaps
    if (trailing)
        row->addWidget(trailing, 0, Qt::AlignVCenter);
    // Holds the row at 22 high or more, whatever the title and trailing widget ask for.
    setMinimumHeight(minimumHeaderHeight);
}
