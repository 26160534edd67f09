/*
 * Keeps the record of one import or export job and carries its changes to the GUI from whichever
 * thread stores them. The published setters emit willChange before they store. A real change of
 * status or fail reason queues a follow-up on the application object, so the parent publisher is
 * told on the GUI thread. Progress observers, the 2-second timer and every queued action reach the
 * activity only through the shared Lifetime. The destructor clears that Lifetime's pointer and
 * then waits on its list of handler threads. The enumeration helpers give texts and groupings per
 * source, and toJson and fromJson carry the stored fields.
 */
#include "DomainLogic/ImportActivity/ImportActivity.h"

#include "KorUtils/PropertyWrappers/JsonCoding.h"

#include <QCoreApplication>
#include <QHash>
#include <QJsonArray>
#include <QScopeGuard>
#include <QThread>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// This is 1024 × 1024. speedString prints speeds below it in KB/s and speeds at or above it in
// MB/s.
constexpr double bytesPerMegabyte = 1048576.0;

// The clock used when the constructor receives an empty one.
QDateTime systemNow()
{
    return QDateTime::currentDateTimeUtc();
}

} // namespace

// MARK: enumerations

const char* ImportActivity::Source::rawText(Value value)
{
    // Each case maps to its own name as text.
    switch (value) {
    case files: return "files";
    case folder: return "folder";
    case archive: return "archive";
    case url: return "url";
    case qrCode: return "qrCode";
    case cget: return "cget";
    case cmove: return "cmove";
    case wado: return "wado";
    case airdrop: return "airdrop";
    case sampleImages: return "sampleImages";
    case exportCmove: return "exportCmove";
    case exportZip: return "exportZip";
    case brivelStow: return "brivelStow";
    case brivelWado: return "brivelWado";
    case anonymize: return "anonymize";
    case backup: return "backup";
    case splitMultiframe: return "splitMultiframe";
    }
    // Only a value outside the enumeration gets here, since the switch names every case.
    return "";
}

const QList<ImportActivity::Source>& ImportActivity::Source::downloadable()
{
    // Made on the first call and then shared by every caller.
    static const QList<ImportActivitySource> cases{url, qrCode, sampleImages};
    return cases;
}

const QList<ImportActivity::Source>& ImportActivity::Source::exportable()
{
    static const QList<ImportActivitySource> cases{exportZip, exportCmove, brivelStow};
    return cases;
}

QString ImportActivity::Source::description() const
{
    // Several cases share one label: the three retrieval sources all read "Downloading".
    switch (value()) {
    case files: return QStringLiteral("Files");
    case folder: return QStringLiteral("Cloud Folder");   // names the kind of source, not one service
    case archive: return QStringLiteral("Archive");
    case url: return QStringLiteral("Link");
    case qrCode: return QStringLiteral("QR Code");
    case cget:
    case cmove:
    case wado: return QStringLiteral("Downloading");
    case airdrop: return QStringLiteral("Nearby Sharing");
    case sampleImages: return QStringLiteral("Sample Images");
    case exportCmove: return QStringLiteral("Sending");
    case exportZip: return QStringLiteral("Exporting ZIP");
    case brivelStow: return QStringLiteral("Brivel Cloud (STOW)");
    case brivelWado: return QStringLiteral("Brivel Cloud (WADO)");
    case anonymize: return QStringLiteral("Anonymising");
    case backup: return QStringLiteral("Backing Up");
    case splitMultiframe: return QStringLiteral("Splitting Multiframe");
    }
    return {};
}

QString ImportActivity::Source::notificationTitle() const
{
    // The sources are grouped into titles. archive shares "File Export" with exportZip, and
    // splitMultiframe counts as a file import.
    switch (value()) {
    case files:
    case folder:
    case url:
    case qrCode:
    case airdrop:
    case sampleImages:
    case splitMultiframe: return QStringLiteral("File Import");
    case archive:
    case exportZip: return QStringLiteral("File Export");
    case cget:
    case cmove:
    case wado:
    case exportCmove: return QStringLiteral("PACS");
    case brivelStow:
    case brivelWado: return QStringLiteral("Brivel Cloud");
    case anonymize: return QStringLiteral("Anonymise");
    case backup: return QStringLiteral("Backup");
    }
    return {};
}

QString ImportActivity::Source::imageName() const
{
    switch (value()) {
    case files: return QStringLiteral("doc");
    case folder: return QStringLiteral("folder");
    case archive:
    case exportZip:
    case backup: return QStringLiteral("doc.zipper");
    case url: return QStringLiteral("globe");
    case qrCode: return QStringLiteral("qrcode");
    case cget:
    case cmove:
    case wado:
    case exportCmove: return QStringLiteral("bonjour");
    case airdrop: return QStringLiteral("dot.radiowaves.left.and.right");
    case sampleImages: return QStringLiteral("arrow.down.circle");
    case brivelStow:
    case brivelWado: return QStringLiteral("brivelCloud.fill");
    case anonymize: return QStringLiteral("person.fill.questionmark");
    case splitMultiframe: return QStringLiteral("person.crop.rectangle.stack.fill");
    }
    return {};
}

QString ImportActivity::Source::notificationGroupKey() const
{
    // Both cloud directions share one key so that their notifications group together. Every other
    // source groups under its own raw text.
    if (value() == brivelStow || value() == brivelWado)
        return QStringLiteral("cloudSync");
    return rawValue();
}

const char* ImportActivity::FailReason::rawText(Value value)
{
    switch (value) {
    case notFoundDicom: return "notFoundDicom";
    case downloadFailed: return "downloadFailed";
    case failed: return "failed";
    case canceled: return "canceled";
    }
    return "";
}

const char* ImportActivity::Status::rawText(Value value)
{
    switch (value) {
    case none: return "none";
    case pending: return "pending";
    case downloading: return "downloading";
    case unarchiving: return "unarchiving";
    case archiving: return "archiving";
    case readingDicomDir: return "readingDicomDir";
    case processingMultiframe: return "processingMultiframe";
    case savingDicom: return "savingDicom";
    case uploading: return "uploading";
    case completed: return "completed";
    }
    return "";
}

QJsonObject ImportActivity::Info::toJson() const
{
    // The five optional fields are stored under their member names, and fromJson reads the same
    // keys back.
    QJsonObject json;
    JsonCoding::insertIfPresent(json, QStringLiteral("patientTitle"), patientTitle);
    JsonCoding::insertIfPresent(json, QStringLiteral("patientId"), patientId);
    JsonCoding::insertIfPresent(json, QStringLiteral("studyUID"), studyUID);
    JsonCoding::insertIfPresent(json, QStringLiteral("content"), content);
    JsonCoding::insertIfPresent(json, QStringLiteral("cStoreAssociationID"), cStoreAssociationID);
    return json;
}

ImportActivity::Info ImportActivity::Info::fromJson(const QJsonObject& json)
{
    using JsonCoding::decode;
    Info info;
    info.patientTitle = decode<std::optional<QString>>(json.value(QStringLiteral("patientTitle")));
    info.patientId = decode<std::optional<QString>>(json.value(QStringLiteral("patientId")));
    info.studyUID = decode<std::optional<QString>>(json.value(QStringLiteral("studyUID")));
    info.content = decode<std::optional<QStringList>>(json.value(QStringLiteral("content")));
    info.cStoreAssociationID = decode<std::optional<QString>>(json.value(QStringLiteral("cStoreAssociationID")));
    return info;
}

// MARK: the activity

ImportActivity::ImportActivity(Source source, WillChangePublisher* parentWillChange, bool isPlaceholder, Clock clock,
                               QObject* parent)
    : WillChangePublisher(parent), m_clock(clock ? std::move(clock) : Clock(&systemNow)), m_source(source),
      m_parentWillChange(parentWillChange)
{
    // The creation time is both the listed date and the start that etaString measures from.
    // setDate later changes only the first.
    m_date = m_clock();
    m_startTime = m_date;
    // Handlers and queued actions find the activity through this pointer until the destructor
    // clears it.
    m_lifetime->activity = this;
    if (!isPlaceholder)
        startTracking();
}

ImportActivity::~ImportActivity()
{
    {
        // Clearing the pointer first stops any new handler from reaching the activity. The wait
        // then lets handlers on other threads finish. Handlers on this same thread are excused by
        // the predicate, because they sit further up this call stack and could never leave while
        // it waits.
        std::unique_lock lock(m_lifetime->mutex);
        m_lifetime->activity = nullptr;
        const std::thread::id self = std::this_thread::get_id();
        m_lifetime->handlerLeft.wait(lock, [&] {
            return std::all_of(m_lifetime->handlerThreads.cbegin(), m_lifetime->handlerThreads.cend(),
                               [self](std::thread::id thread) { return thread == self; });
        });
    }
    // The file counter is shared with whoever set it and may outlive the activity, so its observer
    // is removed here.
    m_byteProgress->setObserver({});
    if (m_observedProgress)
        m_observedProgress->setObserver({});
}

// This is the deleter for m_uiTimer. The timer belongs to the GUI thread, so a destruction on a
// worker thread hands the deletion to that thread's event loop.
void ImportActivity::TimerRelease::operator()(QTimer* timer) const
{
    // A timer is stopped and deleted on its own thread, the GUI thread.
    if (timer->thread() == QThread::currentThread())
        delete timer;
    else
        timer->deleteLater();
}

ImportActivity& ImportActivity::placeholder()
{
    // Made once, on first use, as a placeholder, so it never starts tracking and never creates a
    // timer.
    static ImportActivity shared(Source::cget, nullptr, true);
    return shared;
}

void ImportActivity::startTracking()
{
    // Only the counter present now is observed. A counter set later through setProgress is read by
    // etaString but triggers no announcement.
    m_observedProgress = progress();
    // The handlers hold only a weak reference, so they neither keep the activity alive nor touch
    // it after it is destroyed.
    const std::weak_ptr<Lifetime> lifetime = m_lifetime;
    m_observedProgress->setObserver([lifetime] {
        whileAlive(lifetime, [](ImportActivity& activity) {
            // The file counter may report from a job thread, so the announcement is queued to the
            // GUI thread.
            activity.queueOnGuiThread([](ImportActivity& alive) { emit alive.willChange(); });
        });
    });
    m_byteProgress->setObserver([lifetime] {
        // A byte sample is taken at once on the reporting thread; takeByteSample locks the
        // activity itself.
        whileAlive(lifetime, [](ImportActivity& activity) { activity.takeByteSample(); });
    });
    QCoreApplication* application = QCoreApplication::instance();
    if (!application)
        return;   // no GUI thread to refresh on
    // The timer lives on the GUI thread whichever thread made the activity, so it runs there and
    // starts there, with the first firing.
    m_uiTimer.reset(new QTimer);
    m_uiTimer->setInterval(displayIntervalMilliseconds);
    // The timer is moved before it is started, and started only later on its own thread, because a
    // QTimer can be started only from the thread it lives on.
    m_uiTimer->moveToThread(application->thread());
    // Using the timer as the context object makes the slot run on the GUI thread, and the
    // connection ends when the timer is deleted.
    connect(m_uiTimer.get(), &QTimer::timeout, m_uiTimer.get(), [lifetime] {
        whileAlive(lifetime, [](ImportActivity& activity) { emit activity.willChange(); });
    });
    // Besides starting the timer, this announces once at once, instead of waiting 2 seconds for
    // the first firing.
    queueOnGuiThread([](ImportActivity& activity) {
        activity.m_uiTimer->start();
        emit activity.willChange();
    });
}

void ImportActivity::whileAlive(const std::weak_ptr<Lifetime>& lifetime, const std::function<void(ImportActivity&)>& work)
{
    // Nothing runs if the Lifetime is gone or its activity pointer has been cleared.
    const std::shared_ptr<Lifetime> alive = lifetime.lock();
    if (!alive)
        return;
    ImportActivity* activity = nullptr;
    const std::thread::id self = std::this_thread::get_id();
    {
        std::lock_guard lock(alive->mutex);
        activity = alive->activity;
        if (!activity)
            return;
        // The thread is registered under the same lock the destructor uses to clear the pointer.
        // So either the destructor sees this handler and waits for it, or this handler sees null
        // and returns.
        alive->handlerThreads.push_back(self);
    }
    // Not under the lock: the work may tell observers, and one may destroy the activity here.
    const auto leave = qScopeGuard([&] {
        {
            std::lock_guard lock(alive->mutex);
            // The search always finds an entry, because this thread pushed one above. When
            // handlers are nested on one thread, each guard removes exactly one equal id.
            alive->handlerThreads.erase(std::find(alive->handlerThreads.begin(), alive->handlerThreads.end(), self));
        }
        // Wakes a destructor that is waiting on another thread.
        alive->handlerLeft.notify_all();
    });
    work(*activity);
}

bool ImportActivity::Lifetime::isAlive()
{
    std::lock_guard lock(mutex);
    return activity != nullptr;
}

void ImportActivity::queueOnGuiThread(std::function<void(ImportActivity&)> action, AndThen andThen)
{
    // Queued on the application object, not on this one: the activity may belong to a worker thread
    // that runs no event loop.
    QCoreApplication* application = QCoreApplication::instance();
    // Without an application object the action is dropped, not run.
    if (!application)
        return;
    QMetaObject::invokeMethod(
        application,
        [lifetime = std::weak_ptr<Lifetime>(m_lifetime), action = std::move(action), andThen] {
            // The QPointer becomes null if the parent publisher is destroyed before the action
            // runs, so a dead parent is never told.
            QPointer<WillChangePublisher> parent;
            whileAlive(lifetime, [&](ImportActivity& activity) {
                // Read first: the action's announcement may end the activity.
                if (andThen == AndThen::tellParent)
                    parent = activity.m_parentWillChange;
                action(activity);
            });
            // Told once the activity is let go, so the owner may drop it when told.
            if (parent)
                emit parent->willChange();
        },
        Qt::QueuedConnection);
}

bool ImportActivity::announce()
{
    const std::shared_ptr<Lifetime> lifetime = m_lifetime;   // outlives this activity
    emit willChange();
    // An observer of willChange may destroy the activity. The local copy keeps the Lifetime
    // readable for this answer, and every caller returns without touching members when the answer
    // is false.
    return lifetime->isAlive();
}

double ImportActivity::secondsNow() const
{
    // Measured from the reference date that JsonCoding uses; only differences between samples are
    // ever used.
    return m_clock().toMSecsSinceEpoch() / 1000.0 - JsonCoding::referenceDateUnixSeconds;
}

void ImportActivity::takeByteSample()
{
    // Each change of the byte counter appends (now, bytes) and drops samples older than the
    // window. With the 3-second window, at t = 10.5 every sample from before t = 7.5 goes. The
    // newest sample has age 0, so it always stays.
    const double now = secondsNow();
    const qint64 bytes = m_byteProgress->completedUnitCount();
    std::lock_guard lock(m_mutex);
    m_samples.append({now, bytes});
    while (!m_samples.isEmpty() && now - m_samples.first().t > sampleWindowSeconds)
        m_samples.removeFirst();
}

// Each generated getter and setter holds m_mutex only for the copy or the move, so callers get a
// consistent value while other threads store new ones.
#define GUARDED_GETTER(Type, name, member)   \
    Type ImportActivity::name() const        \
    {                                        \
        std::lock_guard lock(m_mutex);       \
        return member;                       \
    }
#define GUARDED_SETTER(Type, name, member) \
    void ImportActivity::name(Type value)  \
    {                                      \
        std::lock_guard lock(m_mutex);     \
        member = std::move(value);         \
    }

GUARDED_GETTER(QUuid, id, m_id)
GUARDED_GETTER(QDateTime, date, m_date)
GUARDED_SETTER(QDateTime, setDate, m_date)
GUARDED_GETTER(QList<QUrl>, urls, m_urls)
GUARDED_SETTER(QList<QUrl>, setUrls, m_urls)
GUARDED_GETTER(std::optional<ImportActivity::Info>, info, m_info)
GUARDED_SETTER(std::optional<Info>, setInfo, m_info)
GUARDED_GETTER(bool, isOpticalDrive, m_isOpticalDrive)
GUARDED_SETTER(bool, setIsOpticalDrive, m_isOpticalDrive)
GUARDED_GETTER(QVariant, node, m_node)
GUARDED_SETTER(QVariant, setNode, m_node)
GUARDED_GETTER(ImportActivity::Status, status, m_status)
GUARDED_GETTER(std::optional<ImportActivity::FailReason>, failReason, m_failReason)
GUARDED_GETTER(std::optional<QDateTime>, lastStatusUpdate, m_lastStatusUpdate)
GUARDED_GETTER(QList<ImportActivityError>, errors, m_errors)
GUARDED_GETTER(std::shared_ptr<ImportProgress>, progress, m_progress)
GUARDED_SETTER(std::shared_ptr<ImportProgress>, setProgress, m_progress)

void ImportActivity::setStatus(Status status)
{
    // The announcement is made even for an equal status, and before storing. If an observer
    // destroyed the activity meanwhile, nothing is stored.
    if (!announce())
        return;
    Status previous = Status::none;
    {
        std::lock_guard lock(m_mutex);
        previous = m_status;
        m_status = status;
    }
    // Only a real change is stamped and passed on: storing downloading twice in a row queues a
    // single stamp.
    if (previous == status)
        return;
    // The stamp is made later on the GUI thread through setLastStatusUpdate, which announces once
    // more. The parent is told after that.
    queueOnGuiThread([](ImportActivity& activity) { activity.setLastStatusUpdate(activity.m_clock()); },
                     AndThen::tellParent);
}

void ImportActivity::setFailReason(std::optional<FailReason> failReason)
{
    if (!announce())
        return;
    std::optional<FailReason> previous;
    {
        std::lock_guard lock(m_mutex);
        previous = m_failReason;
        m_failReason = failReason;
    }
    if (previous == failReason)
        return;
    // The action is empty: the queued call exists only so that the parent is told on the GUI
    // thread.
    queueOnGuiThread([](ImportActivity&) {}, AndThen::tellParent);
}

void ImportActivity::setLastStatusUpdate(std::optional<QDateTime> lastStatusUpdate)
{
    if (!announce())
        return;
    std::lock_guard lock(m_mutex);
    m_lastStatusUpdate = std::move(lastStatusUpdate);
}

void ImportActivity::setErrors(QList<ImportActivityError> errors)
{
    if (!announce())
        return;
    std::lock_guard lock(m_mutex);
    m_errors = std::move(errors);
}

std::optional<QString> ImportActivity::speedString() const
{
    Sample first, last;
    {
        std::lock_guard lock(m_mutex);
        if (m_samples.isEmpty())
            return std::nullopt;
        // Only the oldest and newest samples in the window are compared. 1000000 bytes at t = 1
        // and 4145728 at t = 4 give 3145728 / 3 = 1048576 bytes/s, printed as "  1.0 MB/s".
        first = m_samples.first();
        last = m_samples.last();
    }
    // There is no speed for a single sample, for a counter that fell or stood still, or for two
    // samples at the same instant. This check also keeps the division away from zero.
    if (!(first.bytes < last.bytes) || !(first.t < last.t))
        return std::nullopt;
    const double speed = (static_cast<double>(last.bytes) - static_cast<double>(first.bytes)) / (last.t - first.t);
    if (!std::isfinite(speed))
        return std::nullopt;
    // Below one megabyte per second the speed shows in KB/s with no decimals: 512000 bytes/s gives
    // "  500 KB/s".
    if (speed < bytesPerMegabyte)
        return QString::asprintf("%5.0f KB/s", speed / 1024.0);
    return QString::asprintf("%5.1f MB/s", speed / bytesPerMegabyte);
}

std::optional<QString> ImportActivity::etaString() const
{
    const std::shared_ptr<ImportProgress> files = progress();
    const qint64 completed = files->completedUnitCount();
    const qint64 total = files->totalUnitCount();
    // There is no estimate before the first file, when no rate exists yet, and none once completed
    // reaches total.
    if (completed < 1 || total <= completed)
        return std::nullopt;
    QDateTime start;
    {
        std::lock_guard lock(m_mutex);
        start = m_startTime;
    }
    const double elapsed = start.msecsTo(m_clock()) / 1000.0;
    const double remaining = static_cast<double>(total) - static_cast<double>(completed);
    // The rate so far times the files left, rounded up: 10 of 40 files done in 20 s gives 20 / 10
    // × 30 = 60 s.
    const double estimate = std::ceil(elapsed / static_cast<double>(completed) * remaining);
    // 2^63 is the first double outside a 64-bit count.
    if (!std::isfinite(estimate) || estimate >= 9223372036854775808.0 || estimate < -9223372036854775808.0)
        return std::nullopt;
    // Clamped to at least 1 second. An estimate of 0, or a negative one after the clock went back,
    // shows " 00:01 left".
    const qint64 seconds = std::max<qint64>(static_cast<qint64>(estimate), 1);
    // From one hour up, hours are shown: 9900 s prints "02:45:00 left". Below that, 60 s prints "
    // 01:00 left", with a leading space in place of the hours.
    if (estimate >= 3600)
        return QString::asprintf("%02lld:%02lld:%02lld left", seconds / 3600, (seconds / 60) % 60, seconds % 60);
    return QString::asprintf(" %02lld:%02lld left", (seconds / 60) % 60, seconds % 60);
}

qint64 ImportActivity::remainingFileCount() const
{
    const std::shared_ptr<ImportProgress> files = progress();
    // Clamped at 0 when the counter reports more files completed than its total.
    return std::max<qint64>(files->totalUnitCount() - files->completedUnitCount(), 0);
}

QJsonObject ImportActivity::toJson() const
{
    // The whole snapshot is taken under one lock, so the fields written agree with each other.
    std::lock_guard lock(m_mutex);
    QJsonObject json;
    // Written in upper case and without braces.
    json.insert(QStringLiteral("id"), m_id.toString(QUuid::WithoutBraces).toUpper());
    json.insert(QStringLiteral("source"), m_source.toJson());
    json.insert(QStringLiteral("status"), m_status.toJson());
    if (m_failReason)
        json.insert(QStringLiteral("failReason"), m_failReason->toJson());
    QJsonArray urls;
    for (const QUrl& url : m_urls)
        urls.append(url.toString(QUrl::FullyEncoded));
    json.insert(QStringLiteral("urls"), urls);
    json.insert(QStringLiteral("date"), JsonCoding::encode(m_date));
    // The key is always written, holding an explicit null when there is no info.
    json.insert(QStringLiteral("info"), m_info ? QJsonValue(m_info->toJson()) : QJsonValue(QJsonValue::Null));
    json.insert(QStringLiteral("lastStatusUpdate"), JsonCoding::encode(m_lastStatusUpdate));
    QJsonArray errors;
    for (const ImportActivityError& error : m_errors)
        errors.append(error.toJson());
    json.insert(QStringLiteral("errors"), errors);
    return json;
}

namespace {

QJsonValue required(const QJsonObject& json, const QString& key)
{
    // A key that is present with a null value passes. Only a missing key throws.
    if (!json.contains(key))
        throw JsonDecodingError(QStringLiteral("No value associated with key \"%1\".").arg(key));
    return json.value(key);
}

QJsonArray array(const QJsonValue& value)
{
    if (!value.isArray())
        throw JsonDecodingError(QStringLiteral("Expected to decode Array."));
    return value.toArray();
}

} // namespace

std::unique_ptr<ImportActivity> ImportActivity::fromJson(const QJsonObject& json, Clock clock)
{
    // Every field is decoded and checked before the activity is made, so a bad object throws
    // without creating one.
    const QUuid id = QUuid::fromString(JsonCoding::decode<QString>(required(json, QStringLiteral("id"))));
    if (id.isNull())
        throw JsonDecodingError(QStringLiteral("Attempted to decode UUID from invalid UUID string."));
    const Source source = Source::fromJson(required(json, QStringLiteral("source")));
    const Status status = Status::fromJson(required(json, QStringLiteral("status")));
    std::optional<FailReason> failReason;
    // failReason may be missing or null, and both mean none.
    if (const QJsonValue reason = json.value(QStringLiteral("failReason")); !reason.isUndefined() && !reason.isNull())
        failReason = FailReason::fromJson(reason);
    QList<QUrl> urls;
    for (const QJsonValue& text : array(required(json, QStringLiteral("urls")))) {
        // Parsed strictly: one stored text that is not a valid URL fails the whole decode instead
        // of being skipped.
        const QUrl url(JsonCoding::decode<QString>(text), QUrl::StrictMode);
        if (!url.isValid())
            throw JsonDecodingError(QStringLiteral("Invalid URL string."));
        urls << url;
    }
    const QDateTime date = JsonCoding::decode<QDateTime>(required(json, QStringLiteral("date")));
    std::optional<Info> info;
    // info must be present but may be null; any value other than an object or null throws.
    if (const QJsonValue value = required(json, QStringLiteral("info")); !value.isNull()) {
        if (!value.isObject())
            throw JsonDecodingError(QStringLiteral("Expected to decode Dictionary."));
        info = Info::fromJson(value.toObject());
    }
    const auto lastStatusUpdate =
        JsonCoding::decode<std::optional<QDateTime>>(required(json, QStringLiteral("lastStatusUpdate")));
    QList<ImportActivityError> errors;
    for (const QJsonValue& error : array(required(json, QStringLiteral("errors")))) {
        if (!error.isObject())
            throw JsonDecodingError(QStringLiteral("Expected to decode Dictionary."));
        errors << ImportActivityError::fromJson(error.toObject());
    }

    // Made as a placeholder with no parent, so a read activity neither tracks progress nor tells
    // anyone of its changes.
    auto activity = std::make_unique<ImportActivity>(source, nullptr, true, std::move(clock));
    {
        std::lock_guard lock(activity->m_mutex);
        // The drawn id is replaced before the activity is returned to anyone.
        activity->m_id = id;
    }
    activity->setStatus(status);
    activity->setFailReason(failReason);
    activity->setUrls(urls);
    activity->setDate(date);
    activity->setInfo(info);
    {
        std::lock_guard lock(activity->m_mutex);
        activity->m_lastStatusUpdate = lastStatusUpdate;
    }
    activity->setErrors(errors);
    return activity;
}

size_t qHash(const ImportActivity& activity, size_t seed)
{
    // Hashes the same three fields that operator== compares, so equal activities hash alike.
    return qHashMulti(seed, activity.id(), activity.date(), activity.source().rawValue());
}
