#pragma once

#include "BrivelGateway/Dashboard/CardFrame.h"

#include <QPointer>

#include <memory>

class CardMetricRow;
class GatewayAppState;
class QAction;
class SentItemsCardViewModel;
class StorageHoverTooltip;
class StorageLegendItem;
class StorageUsageRing;
class UpArrowFlowOverlay;
class UploadSpeedValueLabel;
struct DashboardServices;

// The dashboard's card of the uploads: images waiting, uploaded and failed, the upload speed, and
// the signed-in account's cloud storage as a ring and its used and free figures, with a tooltip
// that adds the total. Its menu opens the cloud studies. While images wait for upload, arrows drift
// upward across it.
class SentItemsCard : public CardFrame {
    Q_OBJECT
public:
    inline static const QString title = QStringLiteral("Sent Items");
    inline static const QString openBrivelCloudTitle = QStringLiteral("Open Brivel Cloud");

    explicit SentItemsCard(const DashboardServices& services, QWidget* parent = nullptr);
    ~SentItemsCard() override;

    SentItemsCardViewModel& model() { return *m_model; }
    QAction* openBrivelCloudAction() const { return m_openBrivelCloud; }

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* figuresRow();
    QWidget* speedRow();
    QWidget* legend();
    void showCounts();
    void showStorage();
    void placeTooltips();
    void hoverChanged(bool& flag, bool hovered);

    GatewayAppState& m_state;
    std::unique_ptr<SentItemsCardViewModel> m_model;
    QAction* m_openBrivelCloud = nullptr;
    CardMetricRow* m_inProgress = nullptr;
    CardMetricRow* m_uploaded = nullptr;
    CardMetricRow* m_failed = nullptr;
    UploadSpeedValueLabel* m_speed = nullptr;
    StorageUsageRing* m_ring = nullptr;
    StorageLegendItem* m_used = nullptr;
    StorageLegendItem* m_free = nullptr;
    QWidget* m_legend = nullptr;
    // Laid over the window while the card is in one, so they may rise above the card's edge.
    QPointer<StorageHoverTooltip> m_ringTooltip;
    QPointer<StorageHoverTooltip> m_legendTooltip;
    UpArrowFlowOverlay* m_arrows = nullptr;
    bool m_ringHovered = false;
    bool m_usedHovered = false;
    bool m_freeHovered = false;
};
