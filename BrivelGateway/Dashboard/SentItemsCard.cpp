/*
 * Builds the sent-items card, which shows a header with a menu, the three image counts, the upload
 * speed, and a storage ring with its used and free legend. It keeps in step with the app state's
 * record counters, its upload speed, and a SentItemsCardViewModel that the card owns. Two
 * tooltips, one for the ring and one for the legend, are moved onto the top-level window by
 * placeTooltips. placeTooltips reruns on show, on resize, on new storage figures and on each hover
 * change. An overlay of rising arrows covers the card, clipped to its outline, and is active while
 * any image waits for upload.
 */
#include "BrivelGateway/Dashboard/SentItemsCard.h"

#include "BrivelGateway/App/GatewayAppState.h"
#include "BrivelGateway/WindowKit/GatewayColors.h"
#include "BrivelGateway/WindowKit/GatewayFonts.h"
#include "BrivelGateway/WindowKit/GatewaySymbols.h"
#include "BrivelGateway/Dashboard/CardMenuButton.h"
#include "BrivelGateway/Dashboard/CardMetricRow.h"
#include "BrivelGateway/Dashboard/DashboardServices.h"
#include "BrivelGateway/WindowKit/FittingLabel.h"
#include "BrivelGateway/Dashboard/HoverWatch.h"
#include "BrivelGateway/Dashboard/SentItemsCardViewModel.h"
#include "BrivelGateway/Dashboard/StorageHoverTooltip.h"
#include "BrivelGateway/Dashboard/StorageLegendItem.h"
#include "BrivelGateway/Dashboard/StorageUsageRing.h"
#include "BrivelGateway/Dashboard/UnifiedCardHeader.h"
#include "BrivelGateway/Dashboard/UpArrowFlowOverlay.h"
#include "BrivelGateway/Dashboard/UploadSpeedValueLabel.h"

#include <QAction>
#include <QHBoxLayout>
#include <QMenu>
#include <QPainterPath>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The ring's side in pixels, and how far each tooltip's top sits above the ring's top or the
// legend's top.
constexpr int ringSize = 80;
constexpr int ringTooltipRise = 58;
constexpr int legendTooltipRise = 54;

} // namespace

SentItemsCard::SentItemsCard(const DashboardServices& services, QWidget* parent)
    : CardFrame(parent),
      m_state(services.state),
      m_model(std::make_unique<SentItemsCardViewModel>(*services.state.prompts(), services.auth, services.notifications,
                                                       services.openCloudStudies))
{
    setFillGradient(GatewayColors::withOpacity(GatewayColors::grey(), 0.65),
                    GatewayColors::withOpacity(GatewayColors::grey(), 0.35));

    auto* menuButton = new CardMenuButton;
    menuButton->setToolTip(QStringLiteral("More"));
    auto* menu = new QMenu(menuButton);
    const QColor menuText = menu->palette().color(QPalette::Text);   // the menu is drawn in the desktop's colours
    m_openBrivelCloud =
        menu->addAction(GatewaySymbols::icon(GatewaySymbols::cloudFill, menuText, 16), openBrivelCloudTitle);
    // Whether the studies open at once or only after sign-in is decided by the model.
    connect(m_openBrivelCloud, &QAction::triggered, m_model.get(), &SentItemsCardViewModel::openBrivelCloud);
    menuButton->setMenu(menu);

    // figuresRow and legend create m_ring, m_used, m_free and m_legend, so they have to run before
    // the hover watches and showStorage below use those pointers.
    rows()->addWidget(new UnifiedCardHeader(GatewaySymbols::paperplaneFill, title, GatewayColors::white(), menuButton));
    rows()->addWidget(figuresRow());
    rows()->addWidget(CardFrame::divider(this));
    rows()->addWidget(legend());

    // Created as children of the card; placeTooltips later moves them onto the window.
    m_ringTooltip = new StorageHoverTooltip(this);
    m_legendTooltip = new StorageHoverTooltip(this);
    // Each watch sets one hover flag. The ring tooltip follows the ring's flag, and the legend
    // tooltip shows while either legend item is hovered.
    HoverWatch::watch(m_ring, [this](bool hovered) { hoverChanged(m_ringHovered, hovered); });
    HoverWatch::watch(m_used, [this](bool hovered) { hoverChanged(m_usedHovered, hovered); });
    HoverWatch::watch(m_free, [this](bool hovered) { hoverChanged(m_freeHovered, hovered); });

    // Created after the rows and raised, so the overlay draws above them; resizeEvent gives it its
    // geometry.
    m_arrows = new UpArrowFlowOverlay(this);
    m_arrows->raise();

    connect(m_state.counters(), &RecordCounters::changed, this, &SentItemsCard::showCounts);
    connect(m_state.uploadSpeed(), &UploadSpeed::changed, this,
            [this] { m_speed->setSpeedMbps(m_state.uploadSpeed()->uploadSpeedMbps()); });
    connect(m_model.get(), &SentItemsCardViewModel::changed, this, &SentItemsCard::showStorage);
    // Fills the card now, before any change signal arrives.
    showCounts();
    showStorage();
    m_speed->setSpeedMbps(m_state.uploadSpeed()->uploadSpeedMbps());
}

SentItemsCard::~SentItemsCard()
{
    // A QPointer reads null once its tooltip has been deleted, so only surviving tooltips are
    // scheduled for deletion.
    for (StorageHoverTooltip* tooltip : {m_ringTooltip.data(), m_legendTooltip.data()}) {
        if (tooltip)
            tooltip->deleteLater();   // a child of the window, which may outlive the card
    }
}

QWidget* SentItemsCard::figuresRow()
{
    // Created without a parent; the layout that receives it gives it one.
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);

    auto* figures = new QVBoxLayout;
    figures->setSpacing(6);
    m_inProgress = new CardMetricRow(QStringLiteral("In Progress"), 0);
    m_uploaded = new CardMetricRow(QStringLiteral("Uploaded"), 0);
    m_failed = new CardMetricRow(QStringLiteral("Failed"), 0);
    figures->addWidget(m_inProgress);
    figures->addWidget(m_uploaded);
    figures->addWidget(m_failed);
    figures->addWidget(speedRow());
    // Stretch 1 gives the figures column the spare width, while the ring keeps its fixed 80 by 80.
    layout->addLayout(figures, 1);

    m_ring = new StorageUsageRing;
    m_ring->setFixedSize(ringSize, ringSize);
    layout->addWidget(m_ring, 0, Qt::AlignVCenter);
    return row;
}

QWidget* SentItemsCard::speedRow()
{
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    auto* label = new FittingLabel(QStringLiteral("Speed"));
    label->setFont(GatewayFonts::system(15, QFont::DemiBold));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, GatewayColors::white(0.88));
    label->setPalette(palette);
    label->setMinimumScaleFactor(0.68);
    label->setTightensLetterSpacing(true);
    // The label keeps its width first; the speed shrinks into what is left, down to its least width.
    label->setMinimumWidth(label->sizeHint().width());
    m_speed = new UploadSpeedValueLabel;
    m_speed->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    layout->addWidget(label, 0, Qt::AlignVCenter);
    // The stretch pushes the speed against the right edge.
    layout->addStretch(1);
    layout->addWidget(m_speed, 0, Qt::AlignVCenter);
    return row;
}

QWidget* SentItemsCard::legend()
{
    m_legend = new QWidget;
    auto* layout = new QHBoxLayout(m_legend);
    layout->setContentsMargins(0, 0, 0, 0);
    // Both figures show the model's no-figure text until showStorage runs.
    m_used = new StorageLegendItem(QStringLiteral("Used"), SentItemsCardViewModel::noFigure);
    m_free = new StorageLegendItem(QStringLiteral("Free"), SentItemsCardViewModel::noFigure);
    layout->addWidget(m_used);
    layout->addStretch(1);
    layout->addWidget(m_free);
    return m_legend;
}

void SentItemsCard::showCounts()
{
    const RecordCounters& counters = *m_state.counters();
    m_inProgress->setValue(counters.notSyncedImagesCount());
    m_uploaded->setValue(counters.syncedImagesCount());
    m_failed->setValue(counters.failedImagesCount());
    // The arrows are active exactly while the waiting count is above zero.
    m_arrows->setIsActive(counters.notSyncedImagesCount() > 0);
}

void SentItemsCard::showStorage()
{
    m_ring->setUsedFraction(m_model->usedFraction());
    m_used->setValue(m_model->usedText());
    m_free->setValue(m_model->freeText());
    // One text serves both tooltips.
    const QString tooltip = m_model->storageTooltipText();
    m_ringTooltip->setText(tooltip);
    m_legendTooltip->setText(tooltip);
    // New text can change a tooltip's size, so both are placed again.
    placeTooltips();
}

void SentItemsCard::placeTooltips()
{
    if (!m_ringTooltip || !m_legendTooltip)
        return;   // the window is going
    // Laid over the window, so that a bubble rising above the card is not cut off at its edge, and
    // kept inside the window, so that a long line over the right-most card is not cut off either.
    QWidget* over = window();
    const auto place = [over](StorageHoverTooltip* tooltip, QPoint topLeft) {
        // Reparenting happens the first time a tooltip is placed over a given window. setParent
        // hides a widget, so from then on visibility rests on setShown.
        if (tooltip->parentWidget() != over) {
            tooltip->setParent(over);
            // Set again after the move, so the tooltip never takes the pointer from what lies
            // under it in the window.
            tooltip->setAttribute(Qt::WA_TransparentForMouseEvents);
        }
        const QSize size = tooltip->sizeHint();
        tooltip->resize(size);
        // Keeps the whole tooltip inside the window. With a window 400 wide and a tooltip 150
        // wide, x is held to 0..250, so 300 becomes 250. std::max keeps the upper bound at 0 or
        // more, so a tooltip wider than the window sits at 0.
        tooltip->move(std::clamp(topLeft.x(), 0, std::max(0, over->width() - size.width())),
                      std::clamp(topLeft.y(), 0, std::max(0, over->height() - size.height())));
        tooltip->raise();
    };
    // The ring's top-centre point in window coordinates. The tooltip is centred on it horizontally
    // and sits 58 pixels above it.
    const QPoint ringTop = m_ring->mapTo(over, QPoint(m_ring->width() / 2, 0));
    place(m_ringTooltip, ringTop - QPoint(m_ringTooltip->sizeHint().width() / 2, ringTooltipRise));
    // The legend tooltip's left edge lines up with the legend, and the tooltip sits 54 pixels
    // above the legend's top.
    place(m_legendTooltip, m_legend->mapTo(over, QPoint(0, 0)) - QPoint(0, legendTooltipRise));
}

void SentItemsCard::hoverChanged(bool& flag, bool hovered)
{
    // flag is whichever of the three hover members the calling watch passed in.
    flag = hovered;
    // The tooltips are placed before being shown, so each appears at the current position.
    placeTooltips();
    if (!m_ringTooltip || !m_legendTooltip)
        return;
    m_ringTooltip->setShown(m_ringHovered);
    m_legendTooltip->setShown(m_usedHovered || m_freeHovered);
}

void SentItemsCard::showEvent(QShowEvent* event)
{
    CardFrame::showEvent(event);
    placeTooltips();
    // Each time the card is shown, the model starts polling and refreshes the storage figures.
    m_model->appeared();
}

void SentItemsCard::resizeEvent(QResizeEvent* event)
{
    CardFrame::resizeEvent(event);
    // The overlay covers the whole card. The mask clips it to the card's outline, so the arrows
    // stay inside the rounded shape.
    m_arrows->setGeometry(rect());
    m_arrows->setMask(QRegion(outline().toFillPolygon().toPolygon()));
    placeTooltips();
}
