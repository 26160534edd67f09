#pragma once

#include "BrivelGateway/Dashboard/CardFrame.h"
#include "BrivelGateway/Dashboard/DimseImportCardViewModel.h"

class CardMetricRow;
class DownArrowFlowOverlay;
class DropImportOverlay;
class QLabel;
class StorageHoverTooltip;
class StorageLegendItem;
class StorageUsageRing;
class QLabel;
struct DashboardServices;

// The dashboard's "Received Items" card: the local studies, series and images, the storage folder's
// use as a ring and a legend with a tooltip, arrows drifting down while the listener receives, and a
// drop target that hands dragged files and folders to the manual import, and a line while received
// images wait to be stored. Shows its view model.
class DimseImportCard : public CardFrame {
    Q_OBJECT
public:
    explicit DimseImportCard(const DashboardServices& services, QWidget* parent = nullptr);

    DimseImportCardViewModel& model() { return m_model; }

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    QWidget* makeHeader();
    QWidget* makeFigures();
    QWidget* makeLegend();
    void showFigures();
    void showHover();
    void showDrop();
    void placeOverlays();
    void placeTooltips();

    DimseImportCardViewModel m_model;
    CardMetricRow* m_studies = nullptr;
    CardMetricRow* m_series = nullptr;
    CardMetricRow* m_images = nullptr;
    StorageUsageRing* m_ring = nullptr;
    QWidget* m_legend = nullptr;
    QLabel* m_waitingNotice = nullptr;
    StorageLegendItem* m_used = nullptr;
    StorageLegendItem* m_free = nullptr;
    DownArrowFlowOverlay* m_arrows = nullptr;
    StorageHoverTooltip* m_ringTooltip = nullptr;
    StorageHoverTooltip* m_legendTooltip = nullptr;
    DropImportOverlay* m_dropOverlay = nullptr;
    QLabel* m_refreshFailure = nullptr;
};
