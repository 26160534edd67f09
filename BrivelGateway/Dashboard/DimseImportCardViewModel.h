#pragma once

#include "BrivelGateway/App/ReceivedStorageUsage.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <QThreadPool>
#include <QUrl>

#include <chrono>
#include <functional>

class GatewayAppState;
class QMimeData;
class StoreManualImportService;

// The received items card: the local record counts, the storage folder's use as a share and in
// gigabytes, the listener's activity, the notice of received images that wait to be stored, the hover flags of the storage figures, and the drop of files
// and folders that hands them to the manual import. Lives on the GUI thread.
class DimseImportCardViewModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(qint64 receivedStudiesCount READ receivedStudiesCount NOTIFY changed)
    Q_PROPERTY(qint64 receivedSeriesCount READ receivedSeriesCount NOTIFY changed)
    Q_PROPERTY(qint64 receivedImagesCount READ receivedImagesCount NOTIFY changed)
    Q_PROPERTY(bool isDimseListening READ isDimseListening NOTIFY changed)
    Q_PROPERTY(bool isReceivingNow READ isReceivingNow NOTIFY changed)
    Q_PROPERTY(double usedFraction READ usedFraction NOTIFY changed)
    Q_PROPERTY(QString usedStorageText READ usedStorageText NOTIFY changed)
    Q_PROPERTY(QString freeStorageText READ freeStorageText NOTIFY changed)
    Q_PROPERTY(QString storageTooltipText READ storageTooltipText NOTIFY changed)
    // "21 received images could not be stored: the disk is full" while they wait; else empty.
    Q_PROPERTY(QString receivedFilesNotice READ receivedFilesNotice NOTIFY changed)
    Q_PROPERTY(QString refreshFailureText READ refreshFailureText NOTIFY changed)
    Q_PROPERTY(bool isStorageRingHovered READ isStorageRingHovered WRITE setStorageRingHovered NOTIFY hoverChanged)
    Q_PROPERTY(bool isUsedStorageHovered READ isUsedStorageHovered WRITE setUsedStorageHovered NOTIFY hoverChanged)
    Q_PROPERTY(bool isFreeStorageHovered READ isFreeStorageHovered WRITE setFreeStorageHovered NOTIFY hoverChanged)
    Q_PROPERTY(bool isLegendTooltipShown READ isLegendTooltipShown NOTIFY hoverChanged)
    Q_PROPERTY(bool isDropTargeted READ isDropTargeted NOTIFY dropChanged)
    Q_PROPERTY(bool isDropImportIndicatorVisible READ isDropImportIndicatorVisible NOTIFY dropChanged)
    Q_PROPERTY(bool isDropOverlayShown READ isDropOverlayShown NOTIFY dropChanged)
    Q_PROPERTY(QString dropOverlayIcon READ dropOverlayIcon NOTIFY dropChanged)
    Q_PROPERTY(QString dropOverlayTitle READ dropOverlayTitle NOTIFY dropChanged)
    Q_PROPERTY(qreal dropDashPhase READ dropDashPhase NOTIFY dropChanged)

public:
    inline static const QString dropOverlayMessage = QStringLiteral("Uses the same pipeline as Manual Import");
    static constexpr std::chrono::milliseconds defaultImportIndicatorDuration{1300};

    DimseImportCardViewModel(GatewayAppState& state, StoreManualImportService& importer,
                             std::function<void()> openLocalStudies, QObject* parent = nullptr);
    ~DimseImportCardViewModel() override;

    qint64 receivedStudiesCount() const;
    qint64 receivedSeriesCount() const;
    qint64 receivedImagesCount() const;
    bool isDimseListening() const;
    bool isReceivingNow() const;
    double usedFraction() const { return usedFraction(storage()); }
    QString usedStorageText() const { return gigabytesText(storage().usedBytes); }
    QString freeStorageText() const { return gigabytesText(storage().availableBytes); }
    QString storageTooltipText() const { return storageTooltipText(storage()); }
    QString receivedFilesNotice() const;
    // Empty while the figures are current; otherwise which of them could not be refreshed.
    QString refreshFailureText() const;
    static QString refreshFailureText(bool countsFailed, bool storageFailed);

    bool isStorageRingHovered() const { return m_isStorageRingHovered; }
    bool isUsedStorageHovered() const { return m_isUsedStorageHovered; }
    bool isFreeStorageHovered() const { return m_isFreeStorageHovered; }
    void setStorageRingHovered(bool hovered);
    void setUsedStorageHovered(bool hovered);
    void setFreeStorageHovered(bool hovered);
    // One tooltip over the legend for either of its figures.
    bool isLegendTooltipShown() const { return m_isUsedStorageHovered || m_isFreeStorageHovered; }

    bool isDropTargeted() const { return m_isDropTargeted; }
    bool isDropImportIndicatorVisible() const { return m_isDropImportIndicatorVisible; }
    bool isDropOverlayShown() const { return m_isDropTargeted || m_isDropImportIndicatorVisible; }
    // "Import Started" while an accepted drop is confirmed, else the invitation to drop.
    QString dropOverlayIcon() const;
    QString dropOverlayTitle() const;
    // The dashes move by one gap when the drag is dropped or leaves.
    qreal dropDashPhase() const { return m_isDropTargeted ? 0 : 6; }

    std::chrono::milliseconds importIndicatorDuration() const { return m_importIndicatorDuration; }
    void setImportIndicatorDuration(std::chrono::milliseconds duration) { m_importIndicatorDuration = duration; }

    // A drag arrives: taken, and the card invites the drop, only when one of its items names a file.
    bool dragEntered(const QMimeData& mimeData);
    void dragLeft();
    // Takes the drop when one of its items names a file and imports them in the background with the
    // trigger "drag_drop": the files are resolved off the GUI thread, each real path handed over once,
    // and "Import Started" confirms it for the indicator's duration. False refuses the drop.
    bool dropped(const QMimeData& mimeData);

    // How a drop is taken: as a copy, else as a link; never as a move, which would have the source
    // delete the files the import is about to read. IgnoreAction when neither is offered.
    static Qt::DropAction dropAction(Qt::DropActions possible);

    // The card is shown: the counts are read again, then the storage use.
    Q_INVOKABLE void refresh();
    Q_INVOKABLE void openLocalStudies();

    // A byte count in gigabytes of 2^30 bytes, "%.2f GB"; below 0 counts 0.
    static QString gigabytesText(qint64 bytes);
    // The used share of used and available together, between 0 and 1; 0 when they total less than a byte.
    static double usedFraction(const ReceivedStorageUsage& usage);
    // "Used: …" and "Free: …" on two lines.
    static QString storageTooltipText(const ReceivedStorageUsage& usage);

signals:
    void changed();
    void hoverChanged();
    void dropChanged();

private:
    const ReceivedStorageUsage& storage() const;
    QCoro::Task<> refreshCountsThenStorage();
    QCoro::Task<> importDropped(QList<QUrl> urls);
    void setDropTargeted(bool targeted);
    void setDropImportIndicatorVisible(bool visible);

    GatewayAppState& m_state;
    StoreManualImportService& m_importer;
    std::function<void()> m_openLocalStudies;
    std::chrono::milliseconds m_importIndicatorDuration = defaultImportIndicatorDuration;
    bool m_isStorageRingHovered = false;
    bool m_isUsedStorageHovered = false;
    bool m_isFreeStorageHovered = false;
    bool m_isDropTargeted = false;
    bool m_isDropImportIndicatorVisible = false;
    QThreadPool m_dropPool;   // resolves dropped paths; last: drained first
};
