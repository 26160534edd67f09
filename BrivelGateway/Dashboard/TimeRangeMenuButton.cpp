/*
 * Builds a flat push button whose face is painted by hand and whose content is a row of child
 * labels: a calendar symbol, a small caption over the range title, and a chevron. The button owns
 * a menu with one action per timeframe, added in TransferTimeframe::allCases() order; picking one
 * emits timeframePicked, and setTimeframe marks the matching action with a check icon by its
 * position. setRangeTitle updates the label and the accessible name, and sizeHint follows the
 * layout so the button fits the painted row.
 */
#include "BrivelGateway/Dashboard/TimeRangeMenuButton.h"

#include "BrivelGateway/WindowKit/GatewayColors.h"
#include "BrivelGateway/WindowKit/GatewayFonts.h"
#include "BrivelGateway/WindowKit/GatewaySymbols.h"
#include "BrivelGateway/WindowKit/DashboardLabel.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace {

constexpr int calendarSize = 14;
constexpr int chevronSize = 10;
constexpr int checkmarkSize = 16;

} // namespace

TimeRangeMenuButton::TimeRangeMenuButton(QWidget* parent)
    : QPushButton(parent), m_menu(new QMenu(this)),
      m_rangeTitle(dashboardLabel({}, GatewayFonts::system(12, QFont::DemiBold), GatewayColors::white(0.92), this))
{
    setFlat(true);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Kept to one line, so a longer title widens the fixed-size button instead of wrapping.
    m_rangeTitle->setWordWrap(false);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 8, 12, 8);
    row->setSpacing(10);
    row->addWidget(dashboardSymbol(GatewaySymbols::calendar, GatewayColors::white(0.9), calendarSize, this), 0,
                   Qt::AlignVCenter);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(dashboardLabel(QStringLiteral("Time Range"), GatewayFonts::system(10, QFont::DemiBold),
                                    GatewayColors::white(0.55), this));
    texts->addWidget(m_rangeTitle);
    row->addLayout(texts);
    row->addWidget(dashboardSymbol(GatewaySymbols::chevronDown, GatewayColors::white(0.75), chevronSize, this), 0,
                   Qt::AlignVCenter);
    // Lets clicks pass through every label child to the button, so the whole face opens the menu.
    for (QLabel* child : findChildren<QLabel*>())
        child->setAttribute(Qt::WA_TransparentForMouseEvents);

    m_menu->setObjectName(QStringLiteral("timeRangeMenu"));
    for (const TransferTimeframe timeframe : TransferTimeframe::allCases()) {
        QAction* item = m_menu->addAction(itemTitle(timeframe));
        connect(item, &QAction::triggered, this, [this, timeframe] { emit timeframePicked(timeframe); });
    }
    setMenu(m_menu);
}

void TimeRangeMenuButton::setRangeTitle(const QString& title)
{
    m_rangeTitle->setText(title);
    setAccessibleName(QStringLiteral("Time Range: ") + title);
    // The title's width changes the layout's size hint, which sizeHint returns, so the fixed-size
    // button must have its geometry queried again.
    updateGeometry();
}

void TimeRangeMenuButton::setTimeframe(TransferTimeframe timeframe)
{
    const QList<QAction*> items = m_menu->actions();
    const QList<TransferTimeframe>& timeframes = TransferTimeframe::allCases();
    // Pairs actions and timeframes by position, which holds only because the constructor added
    // exactly one action per case in allCases() order. The chosen action gets the check, and every
    // other action gets a null icon, so an earlier check is cleared.
    for (qsizetype i = 0; i < items.size(); ++i) {
        items[i]->setIcon(timeframes[i] == timeframe
                              ? GatewaySymbols::icon(GatewaySymbols::checkmarkCircleFill, GatewayColors::blue(), checkmarkSize)
                              : QIcon());
    }
}

QSize TimeRangeMenuButton::sizeHint() const
{
    return layout()->sizeHint();   // the painted face, not the button's own text and icon
}

QString TimeRangeMenuButton::itemTitle(TransferTimeframe timeframe)
{
    switch (timeframe.value()) {
    case TransferTimeframe::oneHour:
        return QStringLiteral("Last 1 hour");
    case TransferTimeframe::fourHours:
        return QStringLiteral("Last 4 hours");
    case TransferTimeframe::oneDay:
        return QStringLiteral("Last 24 hours");
    case TransferTimeframe::oneWeek:
        return QStringLiteral("Last 7 days");
    case TransferTimeframe::oneMonth:
        return QStringLiteral("Last 30 days");
    }
    return {};
}

void TimeRangeMenuButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Inset by half a pixel so the 1-pixel outline falls on whole pixels instead of being split
    // across two.
    const QRectF bounds = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath shape;
    shape.addRoundedRect(bounds, 10, 10);
    QLinearGradient face(bounds.topLeft(), bounds.bottomRight());
    face.setColorAt(0, GatewayColors::white(0.10));
    face.setColorAt(1, GatewayColors::white(0.05));
    painter.fillPath(shape, face);
    painter.strokePath(shape, QPen(GatewayColors::white(0.18), 1.0));
}
