#pragma once

#include "DomainLogic/ImportActivity/ImportActivityError.h"
#include "DomainLogic/ImportActivity/ImportProgress.h"

#include "KorUtils/RawTextEnum.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <QUrl>
#include <QUuid>
#include <QVariant>

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

// An object that tells its observers it is about to change; an activity's owner hands its own to
// the activities it keeps, and each real change of an activity's status or fail reason is told there.
class WillChangePublisher : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
signals:
    void willChange();
};

// Where an import or export job came from.
class ImportActivitySource : public RawTextEnum<ImportActivitySource> {
    Q_GADGET
public:
    enum Value {
        files, folder, archive, url, qrCode, cget, cmove, wado, airdrop, sampleImages, exportCmove, exportZip,
        brivelStow, brivelWado, anonymize, backup, splitMultiframe
    };
    Q_ENUM(Value)
    constexpr ImportActivitySource(Value value) : RawTextEnum(value) {}   // NOLINT: implicit like a case
    constexpr Value value() const { return static_cast<Value>(index()); }
    static const char* rawText(Value value);
    static const QList<ImportActivitySource>& downloadable();   // url, qrCode, sampleImages
    static const QList<ImportActivitySource>& exportable();     // exportZip, exportCmove, brivelStow

    QString description() const;
    QString notificationTitle() const;
    // The symbol shown for the source: a symbol name, or "brivelCloud.fill" for the cloud cases.
    QString imageName() const;
    QString notificationGroupKey() const;
};

// Why an import or export job failed.
class ImportActivityFailReason : public RawTextEnum<ImportActivityFailReason> {
    Q_GADGET
public:
    enum Value { notFoundDicom, downloadFailed, failed, canceled };
    Q_ENUM(Value)
    constexpr ImportActivityFailReason(Value value) : RawTextEnum(value) {}   // NOLINT: implicit like a case
    static const char* rawText(Value value);
};

// The stage an import or export job is in.
class ImportActivityStatus : public RawTextEnum<ImportActivityStatus> {
    Q_GADGET
public:
    enum Value {
        none, pending, downloading, unarchiving, archiving, readingDicomDir, processingMultiframe, savingDicom,
        uploading, completed
    };
    Q_ENUM(Value)
    constexpr ImportActivityStatus(Value value) : RawTextEnum(value) {}   // NOLINT: implicit like a case
    static const char* rawText(Value value);
};

// The record of one import or export job: where it came from, what it works on, its stage, why it
// failed, its per-file errors and two progress counters (files and bytes). A tracked activity (not a
// placeholder) announces a change when the file fraction moves and every 2 seconds, and gives a
// speed text from its byte samples and a remaining-time text from its file counter. Its state is
// guarded by its own lock: job runners may make it and store into it from any thread; the change
// actions and the refreshes run on the GUI thread.
class ImportActivity : public WillChangePublisher {
    Q_OBJECT
public:
    using Clock = std::function<QDateTime()>;

    // Declared beside the class, since the meta-object compiler reads the cases of no nested class.
    using Source = ImportActivitySource;
    using FailReason = ImportActivityFailReason;
    using Status = ImportActivityStatus;

    struct Info {
        std::optional<QString> patientTitle;
        std::optional<QString> patientId;
        std::optional<QString> studyUID;
        std::optional<QStringList> content;
        std::optional<QString> cStoreAssociationID;

        QJsonObject toJson() const;
        static Info fromJson(const QJsonObject& json);
        bool operator==(const Info&) const = default;
    };

    ImportActivity(Source source, WillChangePublisher* parentWillChange, bool isPlaceholder, Clock clock = {},
                   QObject* parent = nullptr);
    ~ImportActivity() override;

    // One shared placeholder (source cget), made once; it tracks nothing.
    static ImportActivity& placeholder();

    QUuid id() const;   // drawn at creation (or read from JSON) and kept for the life of the activity
    QDateTime date() const;
    void setDate(QDateTime date);
    QList<QUrl> urls() const;
    void setUrls(QList<QUrl> urls);
    Source source() const { return m_source; }
    std::optional<Info> info() const;
    void setInfo(std::optional<Info> info);
    bool isOpticalDrive() const;
    void setIsOpticalDrive(bool isOpticalDrive);
    QVariant node() const;   // context the job runner attaches; stored only
    void setNode(QVariant node);

    // Published: every store announces first, even of an equal value.
    Status status() const;
    void setStatus(Status status);   // a real change stamps lastStatusUpdate and tells the parent, later
    std::optional<FailReason> failReason() const;
    void setFailReason(std::optional<FailReason> failReason);   // a real change tells the parent, later
    std::optional<QDateTime> lastStatusUpdate() const;
    void setLastStatusUpdate(std::optional<QDateTime> lastStatusUpdate);
    QList<ImportActivityError> errors() const;
    void setErrors(QList<ImportActivityError> errors);

    // Files: the job runner counts them here; a counter set later is read but not observed.
    std::shared_ptr<ImportProgress> progress() const;
    void setProgress(std::shared_ptr<ImportProgress> progress);
    // Bytes.
    ImportProgress& byteProgress() const { return *m_byteProgress; }

    // "%5.0f KB/s" or "%5.1f MB/s" from the byte samples of the last 3 seconds; none without two
    // rising samples.
    std::optional<QString> speedString() const;
    // " 00:20 left" or "02:45:00 left" from the file counter; none before the first file, after the
    // last, or when the estimate is no finite number of seconds that fits.
    std::optional<QString> etaString() const;
    qint64 remainingFileCount() const;

    // "id", "source", "status", "failReason" (when present), "urls", "date", "info" (null for
    // none), "lastStatusUpdate" (null for none), "errors". Read activities track nothing; fromJson
    // throws JsonDecodingError.
    QJsonObject toJson() const;
    static std::unique_ptr<ImportActivity> fromJson(const QJsonObject& json, Clock clock = {});

    friend bool operator==(const ImportActivity& a, const ImportActivity& b)
    {
        return a.id() == b.id() && a.date() == b.date() && a.source() == b.source();
    }

    static constexpr double sampleWindowSeconds = 3.0;
    static constexpr int displayIntervalMilliseconds = 2000;

private:
    struct Sample {
        double t = 0;   // seconds since 2001-01-01T00:00:00Z
        qint64 bytes = 0;
    };

    // Emits willChange; false when an observer destroyed the activity meanwhile.
    [[nodiscard]] bool announce();
    void startTracking();
    void takeByteSample();
    double secondsNow() const;
    // Runs the action on the GUI thread later, if the activity still exists then, and may then tell
    // the parent.
    enum class AndThen { nothing, tellParent };
    void queueOnGuiThread(std::function<void(ImportActivity&)> action, AndThen andThen = AndThen::nothing);

    Clock m_clock;
    const Source m_source;
    QPointer<WillChangePublisher> m_parentWillChange;
    const std::shared_ptr<ImportProgress> m_byteProgress = std::make_shared<ImportProgress>();
    struct TimerRelease {
        void operator()(QTimer* timer) const;
    };
    std::unique_ptr<QTimer, TimerRelease> m_uiTimer;
    // What the observers, the timer and the queued actions reach this activity through, cut when it is
    // destroyed. A destruction on another thread waits for the handlers that use it; one on a handler's
    // own thread (an observer told of a change) cannot, and the handler stops touching the activity.
    struct Lifetime {
        std::mutex mutex;
        std::condition_variable handlerLeft;
        ImportActivity* activity = nullptr;
        std::vector<std::thread::id> handlerThreads;   // one entry per handler running now
        bool isAlive();
    };
    static void whileAlive(const std::weak_ptr<Lifetime>& lifetime, const std::function<void(ImportActivity&)>& work);
    std::shared_ptr<Lifetime> m_lifetime = std::make_shared<Lifetime>();
    std::shared_ptr<ImportProgress> m_observedProgress;

    mutable std::mutex m_mutex;   // guards everything below
    QUuid m_id = QUuid::createUuid();   // set once: only fromJson() replaces it, before anyone sees it
    QDateTime m_date;
    QList<QUrl> m_urls;
    std::optional<Info> m_info;
    bool m_isOpticalDrive = false;
    Status m_status = Status::none;
    std::optional<FailReason> m_failReason;
    std::optional<QDateTime> m_lastStatusUpdate;
    QList<ImportActivityError> m_errors;
    std::shared_ptr<ImportProgress> m_progress = std::make_shared<ImportProgress>();
    QVariant m_node;
    QList<Sample> m_samples;
    QDateTime m_startTime;
};

size_t qHash(const ImportActivity& activity, size_t seed = 0);
