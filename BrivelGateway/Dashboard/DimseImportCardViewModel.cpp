/*
 * Exposes the app state's counters, listener activity, storage usage and prompts to the card
 * through read-through getters, and merges their four changed signals into one changed signal.
 * Hover and drop flags are kept locally, and each setter emits its signal only on a real change. A
 * drop collects file URLs on the GUI thread, removes duplicates on a one-thread pool inside a
 * coroutine, hands the paths to the manual import, and shows a confirmation for a set time.
 * refresh reloads the counts and then the storage use, in that order.
 */
#include "BrivelGateway/Dashboard/DimseImportCardViewModel.h"

#include "BrivelGateway/App/GatewayAppState.h"
#include "BrivelGateway/WindowKit/GatewaySymbols.h"
#include "BrivelGateway/Dashboard/DroppedFiles.h"
#include "BrivelGateway/Dashboard/GigabytesText.h"
#include "BrivelGateway/Import/StoreManualImportService.h"
#include "KorUtils/Concurrency/RunOnWorker.h"
#include "KorUtils/Log.h"

#include <QMimeData>
#include <QPointer>
#include <QTimer>

#include <algorithm>

namespace {

// 2^30 bytes, so 1,610,612,736 bytes is shown as 1.5 gigabytes.
constexpr double bytesPerGigabyte = 1'073'741'824.0;

} // namespace

DimseImportCardViewModel::DimseImportCardViewModel(GatewayAppState& state, StoreManualImportService& importer,
                                                   std::function<void()> openLocalStudies, QObject* parent)
    : QObject(parent), m_state(state), m_importer(importer), m_openLocalStudies(std::move(openLocalStudies))
{
    // A single thread resolves successive drops one at a time.
    m_dropPool.setMaxThreadCount(1);
    // Every source maps onto the same changed signal, so the card redraws all of its figures when
    // any of them changes.
    connect(state.counters(), &RecordCounters::changed, this, &DimseImportCardViewModel::changed);
    connect(state.listener(), &ListenerActivity::changed, this, &DimseImportCardViewModel::changed);
    connect(state.storageUsage(), &StorageUsage::changed, this, &DimseImportCardViewModel::changed);
    connect(state.prompts(), &GatewayPrompts::changed, this, &DimseImportCardViewModel::changed);
}

DimseImportCardViewModel::~DimseImportCardViewModel() = default;

qint64 DimseImportCardViewModel::receivedStudiesCount() const
{
    return m_state.counters()->receivedStudiesCount();
}

qint64 DimseImportCardViewModel::receivedSeriesCount() const
{
    return m_state.counters()->receivedSeriesCount();
}

qint64 DimseImportCardViewModel::receivedImagesCount() const
{
    return m_state.counters()->receivedImagesCount();
}

QString DimseImportCardViewModel::receivedFilesNotice() const
{
    return m_state.prompts()->receivedFilesWaitingText();
}

QString DimseImportCardViewModel::refreshFailureText() const
{
    return refreshFailureText(m_state.counters()->refreshFailed(), m_state.storageUsage()->refreshFailed());
}

// Picks the message from the two flags: both set gives the combined sentence, one set names only
// that one, and neither gives an empty string, which hides the card's failure line.
QString DimseImportCardViewModel::refreshFailureText(bool countsFailed, bool storageFailed)
{
    if (countsFailed && storageFailed)
        return QStringLiteral("The counts and storage use could not be refreshed. The last values are shown.");
    if (countsFailed)
        return QStringLiteral("The counts could not be refreshed. The last values are shown.");
    if (storageFailed)
        return QStringLiteral("Storage use could not be refreshed. The last values are shown.");
    return {};
}

bool DimseImportCardViewModel::isDimseListening() const
{
    return m_state.listener()->isDimseListening();
}

bool DimseImportCardViewModel::isReceivingNow() const
{
    return m_state.listener()->isReceivingNow();
}

// Returns a reference into the storage usage object, so the inline getters in the header read the
// current values on every call.
const ReceivedStorageUsage& DimseImportCardViewModel::storage() const
{
    return m_state.storageUsage()->receivedStorageUsage();
}

// Emits only on a real change, so repeated hover enters do not redo the tooltip placement.
void DimseImportCardViewModel::setStorageRingHovered(bool hovered)
{
    if (hovered == m_isStorageRingHovered)
        return;
    m_isStorageRingHovered = hovered;
    emit hoverChanged();
}

void DimseImportCardViewModel::setUsedStorageHovered(bool hovered)
{
    if (hovered == m_isUsedStorageHovered)
        return;
    m_isUsedStorageHovered = hovered;
    emit hoverChanged();
}

void DimseImportCardViewModel::setFreeStorageHovered(bool hovered)
{
    if (hovered == m_isFreeStorageHovered)
        return;
    m_isFreeStorageHovered = hovered;
    emit hoverChanged();
}

// The confirmation state wins over targeting, so dragging again while the confirmation shows still
// displays the started icon.
QString DimseImportCardViewModel::dropOverlayIcon() const
{
    return m_isDropImportIndicatorVisible ? GatewaySymbols::trayAndArrowDownFill : GatewaySymbols::squareAndArrowDownFill;
}

QString DimseImportCardViewModel::dropOverlayTitle() const
{
    return m_isDropImportIndicatorVisible ? QStringLiteral("Import Started") : QStringLiteral("Drop DICOM Files Or Folders");
}

// The targeting flag takes the result every time, so a drag without files clears any targeting
// left from before.
bool DimseImportCardViewModel::dragEntered(const QMimeData& mimeData)
{
    const QList<DroppedFiles::Item> items = DroppedFiles::items(mimeData);
    const bool carriesFiles = std::any_of(items.cbegin(), items.cend(), DroppedFiles::conformsToFileURL);
    setDropTargeted(carriesFiles);
    return carriesFiles;
}

void DimseImportCardViewModel::dragLeft()
{
    setDropTargeted(false);
}

// Clears targeting first, so the overlay changes on every drop, whether or not it is taken. Only
// items from which a URL loads count, and no such URL makes the drop refused.
bool DimseImportCardViewModel::dropped(const QMimeData& mimeData)
{
    setDropTargeted(false);
    QList<QUrl> urls;
    for (const DroppedFiles::Item& item : DroppedFiles::items(mimeData)) {
        if (std::optional<QUrl> url = DroppedFiles::loadDroppedFileURL(item))
            urls << *url;
    }
    if (urls.isEmpty())
        return false;
    importDropped(std::move(urls));   // goes on by itself; the drop is taken before the files are known
    return true;
}

// The QPointer detects whether the model was destroyed while the coroutine waited. The worker
// lambda captures the URLs by value and uses a fresh seen set, so it touches no members and
// removes duplicates only within this one drop.
QCoro::Task<> DimseImportCardViewModel::importDropped(QList<QUrl> urls)
{
    QPointer<DimseImportCardViewModel> self(this);
    auto resolve = [urls] {
        QSet<QString> seen;
        return DroppedFiles::uniqueDroppedURLs(urls, seen);
    };
    QList<QUrl> unique;
    try {
        unique = co_await runOnWorker(m_dropPool, resolve);
    } catch (const std::exception& error) {
        Log::error(error);
    }
    // Stops when the model is gone after the await, or when no URL survived deduplication.
    if (!self || unique.isEmpty())
        co_return;
    // The confirmation is raised before the import call, so it shows even if importItems throws.
    setDropImportIndicatorVisible(true);
    QStringList paths;
    for (const QUrl& url : unique)
        paths << url.toLocalFile();
    try {
        m_importer.importItems(paths, StoreManualImportService::dropTrigger);
    } catch (const std::exception& error) {
        Log::error(error);   // the confirmation still ends on time
    }
    // Each drop clears the confirmation after its own interval, even while a later drop shows it.
    QTimer::singleShot(m_importIndicatorDuration, this, [this] { setDropImportIndicatorVisible(false); });
}

// Copy is preferred over link: Copy|Move gives CopyAction, Link|Move gives LinkAction, and Move
// alone gives IgnoreAction.
Qt::DropAction DimseImportCardViewModel::dropAction(Qt::DropActions possible)
{
    if (possible.testFlag(Qt::CopyAction))
        return Qt::CopyAction;
    if (possible.testFlag(Qt::LinkAction))
        return Qt::LinkAction;
    return Qt::IgnoreAction;
}

void DimseImportCardViewModel::refresh()
{
    refreshCountsThenStorage();
}

// Awaiting the counts means the storage refresh starts only after them; the object may be
// destroyed during the await, hence the check.
QCoro::Task<> DimseImportCardViewModel::refreshCountsThenStorage()
{
    QPointer<DimseImportCardViewModel> self(this);
    co_await m_state.counters()->refreshCounts();   // reports its own failures
    if (!self)
        co_return;
    m_state.storageUsage()->refreshStorageUsage();
}

// With no callback given, the menu action does nothing.
void DimseImportCardViewModel::openLocalStudies()
{
    if (m_openLocalStudies)
        m_openLocalStudies();
}

// dropChanged fires only when the flag flips, which keeps the overlay from restarting its
// transition for the same state.
void DimseImportCardViewModel::setDropTargeted(bool targeted)
{
    if (targeted == m_isDropTargeted)
        return;
    m_isDropTargeted = targeted;
    emit dropChanged();
}

void DimseImportCardViewModel::setDropImportIndicatorVisible(bool visible)
{
    if (visible == m_isDropImportIndicatorVisible)
        return;
    m_isDropImportIndicatorVisible = visible;
    emit dropChanged();
}

// Divides by 2^30 and leaves the formatting to the free function of the same name, reached through
// the global scope.
QString DimseImportCardViewModel::gigabytesText(qint64 bytes)
{
    return ::gigabytesText(double(bytes) / bytesPerGigabyte);
}

// Used 30 GiB and available 10 GiB gives 0.75. Both 0 totals less than 1, which returns 0 instead
// of dividing by zero. The clamp bounds any other result to 0 to 1.
double DimseImportCardViewModel::usedFraction(const ReceivedStorageUsage& usage)
{
    // In floating point: two large counts must not overflow their sum.
    const double total = double(usage.usedBytes) + double(usage.availableBytes);
    if (total < 1)
        return 0;
    return std::clamp(double(usage.usedBytes) / total, 0.0, 1.0);
}

// Both the ring tooltip and the legend tooltip use this same text.
QString DimseImportCardViewModel::storageTooltipText(const ReceivedStorageUsage& usage)
{
    return QStringLiteral("Used: ") + gigabytesText(usage.usedBytes) + QStringLiteral("\nFree: ")
        + gigabytesText(usage.availableBytes);
}
