/*
 * Builds the dashboard card that shows received record counts, a storage ring with a Used/Free
 * legend, a waiting notice and a refresh-failure line, with an arrow overlay and a drop overlay
 * layered on top. Three view-model signals drive three show methods: changed redraws every figure
 * and text, hoverChanged places and toggles the two storage tooltips, and dropChanged updates the
 * drop overlay. Drag and drop events are forwarded to the model, which decides whether to take
 * them. The overlays and tooltips are children placed by geometry rather than by a layout, so
 * placeOverlays runs on every show and resize.
 */
#include "BrivelGateway/Dashboard/DimseImportCard.h"

#include "BrivelGateway/App/GatewayAppState.h"
#include "BrivelGateway/WindowKit/GatewayColors.h"
#include "BrivelGateway/WindowKit/GatewaySymbols.h"
#include "BrivelGateway/App/Store.h"
#include "BrivelGateway/Dashboard/CardMenuButton.h"
#include "BrivelGateway/Dashboard/CardMetricRow.h"
#include "BrivelGateway/Dashboard/DashboardServices.h"
#include "BrivelGateway/Dashboard/DownArrowFlowOverlay.h"
#include "BrivelGateway/Dashboard/DropImportOverlay.h"
#include "BrivelGateway/Dashboard/HoverWatch.h"
#include "BrivelGateway/Dashboard/StorageHoverTooltip.h"
#include "BrivelGateway/Dashboard/StorageLegendItem.h"
#include "BrivelGateway/Dashboard/StorageUsageRing.h"
#include "BrivelGateway/Dashboard/UnifiedCardHeader.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Side of the fixed square ring in pixels; the ring's real geometry is also what placeTooltips
// anchors the ring tooltip to.
constexpr int ringSize = 80;
// Distance from the ring's top edge up to the tooltip's top before clamping; with the ring's top
// at 30 this gives -28, which keptInside raises to 0.
constexpr int ringTooltipRise = 58;
constexpr int legendTooltipRise = 54;
// Margin between the card's edges and the drop overlay; a 300x200 card puts the overlay at (4,4)
// with size 292x192.
constexpr int dropOverlayInset = 4;

} // namespace

// The view model is a member built in the initializer list, so it already exists when makeHeader
// and the hover watches below connect to it.
DimseImportCard::DimseImportCard(const DashboardServices& services, QWidget* parent)
    : CardFrame(parent), m_model(services.state, services.store.manualImportService(), services.openLocalStudies)
{
    // Without this, Qt would not deliver the drag and drop events handled at the end of this file.
    setAcceptDrops(true);
    setFillGradient(GatewayColors::withOpacity(GatewayColors::blue(), 0.7),
                    GatewayColors::withOpacity(GatewayColors::blue(), 0.4));
    rows()->addWidget(makeHeader());
    rows()->addWidget(makeFigures());
    rows()->addWidget(CardFrame::divider(this));
    rows()->addWidget(makeLegend());
    // Hidden while the model's notice text is empty; showFigures sets both its text and its
    // visibility.
    m_waitingNotice = new QLabel(this);
    m_waitingNotice->setObjectName(QStringLiteral("receivedFilesNotice"));
    m_waitingNotice->setTextFormat(Qt::PlainText);
    m_waitingNotice->setWordWrap(true);
    QPalette noticeColors = m_waitingNotice->palette();
    noticeColors.setColor(QPalette::WindowText, Qt::white);
    m_waitingNotice->setPalette(noticeColors);
    QFont noticeFont = m_waitingNotice->font();
    noticeFont.setBold(true);
    m_waitingNotice->setFont(noticeFont);
    rows()->addWidget(m_waitingNotice);
    // Plain text keeps the failure message from being read as rich text; like the notice, it is
    // shown only while its text is non-empty.
    m_refreshFailure = new QLabel(this);
    m_refreshFailure->setObjectName(QStringLiteral("refreshFailure"));
    m_refreshFailure->setWordWrap(true);
    m_refreshFailure->setTextFormat(Qt::PlainText);
    rows()->addWidget(m_refreshFailure);

    // These widgets are created after the rows and kept out of any layout, so they stack above the
    // content and get their geometry from placeOverlays.
    m_ringTooltip = new StorageHoverTooltip(this);
    m_legendTooltip = new StorageHoverTooltip(this);
    m_arrows = new DownArrowFlowOverlay(this);
    m_dropOverlay = new DropImportOverlay(this);

    // Each signal redraws only its own part, so a hover change does not reread the counters and a
    // drag does not touch the figures.
    connect(&m_model, &DimseImportCardViewModel::changed, this, &DimseImportCard::showFigures);
    connect(&m_model, &DimseImportCardViewModel::hoverChanged, this, &DimseImportCard::showHover);
    connect(&m_model, &DimseImportCardViewModel::dropChanged, this, &DimseImportCard::showDrop);
    // Fills in the figures and the drop overlay's content once, before any model signal fires.
    showFigures();
    showDrop();
}

// The menu is parented to its button, and its single action forwards to the model, which calls the
// open-local-studies callback only when one was given.
QWidget* DimseImportCard::makeHeader()
{
    auto* menuButton = new CardMenuButton;
    menuButton->setToolTip(QStringLiteral("More"));
    auto* menu = new QMenu(menuButton);
    QAction* openLocalStudies = menu->addAction(GatewaySymbols::icon(GatewaySymbols::tablecells, palette().text().color(), 16),
                                                QStringLiteral("Open Local Studies"));
    connect(openLocalStudies, &QAction::triggered, &m_model, &DimseImportCardViewModel::openLocalStudies);
    menuButton->setMenu(menu);
    return new UnifiedCardHeader(GatewaySymbols::folderFill, QStringLiteral("Received Items"), Qt::white, menuButton, this);
}

// The three count rows start at 0 until showFigures fills them; their object names let them be
// found by name.
QWidget* DimseImportCard::makeFigures()
{
    auto* figures = new QWidget(this);
    auto* row = new QHBoxLayout(figures);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);

    auto* counts = new QVBoxLayout;
    counts->setSpacing(6);
    m_studies = new CardMetricRow(QStringLiteral("Studies"), 0, figures);
    m_series = new CardMetricRow(QStringLiteral("Series"), 0, figures);
    m_images = new CardMetricRow(QStringLiteral("Images"), 0, figures);
    m_studies->setObjectName(QStringLiteral("receivedStudies"));
    m_series->setObjectName(QStringLiteral("receivedSeries"));
    m_images->setObjectName(QStringLiteral("receivedImages"));
    counts->addWidget(m_studies);
    counts->addWidget(m_series);
    counts->addWidget(m_images);
    // Stretch 1 gives the counts all the spare width, while the ring keeps its fixed 80x80 size.
    row->addLayout(counts, 1);

    m_ring = new StorageUsageRing(figures);
    m_ring->setFixedSize(ringSize, ringSize);
    row->addWidget(m_ring, 0, Qt::AlignVCenter);
    // Hover enter and leave go to the model, which emits hoverChanged only when the flag changes,
    // and that signal calls showHover.
    HoverWatch::watch(m_ring, [this](bool hovered) { m_model.setStorageRingHovered(hovered); });
    return figures;
}

// The legend container is kept because placeTooltips anchors the legend tooltip at its top-left
// corner.
QWidget* DimseImportCard::makeLegend()
{
    m_legend = new QWidget(this);
    auto* row = new QHBoxLayout(m_legend);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    m_used = new StorageLegendItem(QStringLiteral("Used"), {}, m_legend);
    m_free = new StorageLegendItem(QStringLiteral("Free"), {}, m_legend);
    row->addWidget(m_used, 0, Qt::AlignVCenter);
    // The stretch pushes Used to the left edge and Free to the right.
    row->addStretch(1);
    row->addWidget(m_free, 0, Qt::AlignVCenter);
    HoverWatch::watch(m_used, [this](bool hovered) { m_model.setUsedStorageHovered(hovered); });
    // Both legend items feed one tooltip, which the model shows while either of them is hovered.
    HoverWatch::watch(m_free, [this](bool hovered) { m_model.setFreeStorageHovered(hovered); });
    return m_legend;
}

// Rereads every figure from the model on each changed signal. Both tooltips get the same Used/Free
// text, and their preferred size can change with it, so they are placed again at the end.
void DimseImportCard::showFigures()
{
    m_studies->setValue(m_model.receivedStudiesCount());
    m_series->setValue(m_model.receivedSeriesCount());
    m_images->setValue(m_model.receivedImagesCount());
    m_ring->setUsedFraction(m_model.usedFraction());
    m_used->setValue(m_model.usedStorageText());
    m_free->setValue(m_model.freeStorageText());
    m_ringTooltip->setText(m_model.storageTooltipText());
    m_legendTooltip->setText(m_model.storageTooltipText());
    m_waitingNotice->setText(m_model.receivedFilesNotice());
    m_waitingNotice->setVisible(!m_model.receivedFilesNotice().isEmpty());
    m_refreshFailure->setText(m_model.refreshFailureText());
    m_refreshFailure->setVisible(!m_model.refreshFailureText().isEmpty());
    // The overlay animates only while both flags are true, so a listener that is up but idle shows
    // no arrows.
    m_arrows->setIsListening(m_model.isDimseListening());
    m_arrows->setIsActive(m_model.isReceivingNow());
    placeTooltips();
}

// Places the tooltips before showing them, so one that appears has its current size and position.
void DimseImportCard::showHover()
{
    placeTooltips();
    m_ringTooltip->setShown(m_model.isStorageRingHovered());
    m_legendTooltip->setShown(m_model.isLegendTooltipShown());
    // A tooltip coming up rises to the front; the arrows and the drop overlay stay before it.
    m_arrows->raise();
    m_dropOverlay->raise();
}

void DimseImportCard::showDrop()
{
    m_dropOverlay->setContent(m_model.dropOverlayIcon(), m_model.dropOverlayTitle(), m_model.dropDashPhase());
    m_dropOverlay->setShown(m_model.isDropOverlayShown());
}

// Each time the card is shown, the overlays are sized to it and the counts are refreshed, followed
// by the storage use.
void DimseImportCard::showEvent(QShowEvent* event)
{
    CardFrame::showEvent(event);
    placeOverlays();
    m_model.refresh();
}

void DimseImportCard::resizeEvent(QResizeEvent* event)
{
    CardFrame::resizeEvent(event);
    placeOverlays();
}

// The arrows cover the whole card, and the drop overlay sits dropOverlayInset inside each edge.
void DimseImportCard::placeOverlays()
{
    m_arrows->setGeometry(rect());
    m_dropOverlay->setGeometry(rect().adjusted(dropOverlayInset, dropOverlayInset, -dropOverlayInset, -dropOverlayInset));
    placeTooltips();
    // From back to front: the content with its tooltips, the arrows, the drop overlay.
    m_ringTooltip->raise();
    m_legendTooltip->raise();
    m_arrows->raise();
    m_dropOverlay->raise();
}

// Positions the two tooltips relative to the ring and the legend in card coordinates. std::max(0,
// …) keeps clamp's upper bound at or above its lower bound when a tooltip is wider or taller than
// the card. With a card width of 300 and a tooltip width of 120, a proposed x of 250 becomes 180.
void DimseImportCard::placeTooltips()
{
    // Kept inside the card, which clips what it holds.
    const auto keptInside = [this](QPoint topLeft, QSize size) {
        topLeft.setX(std::clamp(topLeft.x(), 0, std::max(0, width() - size.width())));
        topLeft.setY(std::clamp(topLeft.y(), 0, std::max(0, height() - size.height())));
        return QRect(topLeft, size);
    };
    const QSize ringTip = m_ringTooltip->sizeHint();
    // The ring's parent is the figures widget, so its position is mapped into the card's
    // coordinates.
    const QRect ring(m_ring->mapTo(this, QPoint(0, 0)), m_ring->size());
    // Centred over the ring: with the ring at x 200, width 80, centre x is 239, and a 100-wide
    // tooltip starts at 189.
    m_ringTooltip->setGeometry(
        keptInside(QPoint(ring.center().x() - ringTip.width() / 2, ring.top() - ringTooltipRise), ringTip));
    const QSize legendTip = m_legendTooltip->sizeHint();
    const QPoint legend = m_legend->mapTo(this, QPoint(0, 0));
    // Left-aligned with the legend, 54 pixels above its top, then clamped into the card.
    m_legendTooltip->setGeometry(keptInside(QPoint(legend.x(), legend.y() - legendTooltipRise), legendTip));
}

// Accepts the drag only when a copy or link action is offered and the model finds a file URL among
// the items. The model's targeting flag then shows the drop overlay. When no action fits, the
// model is not consulted.
void DimseImportCard::dragEnterEvent(QDragEnterEvent* event)
{
    const Qt::DropAction action = DimseImportCardViewModel::dropAction(event->possibleActions());
    if (action != Qt::IgnoreAction && m_model.dragEntered(*event->mimeData())) {
        event->setDropAction(action);
        event->accept();
        return;
    }
    event->ignore();
}

void DimseImportCard::dragMoveEvent(QDragMoveEvent* event)
{
    // Drag moves are refused unless the enter event set the targeting flag.
    if (!m_model.isDropTargeted()) {
        event->ignore();
        return;
    }
    event->setDropAction(DimseImportCardViewModel::dropAction(event->possibleActions()));
    event->accept();
}

// Clears the targeting flag, which hides the overlay unless the import confirmation still holds it
// up.
void DimseImportCard::dragLeaveEvent(QDragLeaveEvent* event)
{
    m_model.dragLeft();
    event->accept();
}

// With no usable action, the model is told the drag left, because dropped, which would clear the
// targeting flag, is never called. When dropped returns false, no local file URL could be loaded,
// and it has already cleared the flag itself. Otherwise the import goes on in the background and
// the drop is accepted at once.
void DimseImportCard::dropEvent(QDropEvent* event)
{
    const Qt::DropAction action = DimseImportCardViewModel::dropAction(event->possibleActions());
    if (action == Qt::IgnoreAction) {
        m_model.dragLeft();
        event->ignore();
        return;
    }
    if (!m_model.dropped(*event->mimeData())) {
        event->ignore();
        return;
    }
    event->setDropAction(action);
    event->accept();
}
