#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>

class Settings;

// The cloud transfer pane: parallel transfers with their connection limit, batch uploads with the
// files per request, and JPEG-LS compression. Every change is stored at once, and the next upload
// run reads it. The parallel switch is read once, when the pane is made. Lives on the GUI thread.
class BrivelCloudSettingsPaneModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool parallelRetrieve READ parallelRetrieve WRITE setParallelRetrieve NOTIFY changed)
    Q_PROPERTY(qint64 wadoLimit READ wadoLimit WRITE setWadoLimit NOTIFY changed)
    Q_PROPERTY(bool batchEnabled READ batchEnabled WRITE setBatchEnabled NOTIFY changed)
    Q_PROPERTY(qint64 batchUploadCount READ batchUploadCount WRITE setBatchUploadCount NOTIFY changed)
    Q_PROPERTY(bool compressToLS READ compressToLS WRITE setCompressToLS NOTIFY changed)

public:
    inline static const QString title = QStringLiteral("Brivel Cloud Settings");
    inline static const QString subtitle =
        QStringLiteral("Tune Brivel Cloud transfer behavior for your network and workload.");
    inline static const QString retrievalSection = QStringLiteral("Retrieval");
    inline static const QString uploadsSection = QStringLiteral("Uploads");
    inline static const QString compressionSection = QStringLiteral("Compression");
    inline static const QString parallelTitle = QStringLiteral("Parallel Transfers");
    inline static const QString parallelNote = QStringLiteral("Applies to Brivel Cloud upload and retrieval.");
    inline static const QString connectionLimitTitle = QStringLiteral("Parallel Connection Limit");
    inline static const QString batchTitle = QStringLiteral("Batch Uploads");
    inline static const QString filesPerRequestTitle = QStringLiteral("Files Per Request");
    inline static const QString compressTitle = QStringLiteral("Compress to JPEG-LS");
    inline static const QString subscriptionTitle = QStringLiteral("Subscription Management");
    inline static const QString subscriptionBadge = QStringLiteral("Brivel MD");
    inline static const QString subscriptionText =
        QStringLiteral("You can manage Brivel Cloud subscriptions in Brivel MD.");

    static const QList<qint64>& connectionLimitChoices();   // 2, 4, 6, 8, 10
    static const QList<qint64>& filesPerRequestChoices();   // 2, 4, 8, 16, 24, 32

    explicit BrivelCloudSettingsPaneModel(Settings& settings, QObject* parent = nullptr);

    bool parallelRetrieve() const { return m_parallelRetrieve; }
    // Writes "BrivelRetrieveMode" as 1 or 0 when the value changes.
    void setParallelRetrieve(bool enabled);
    qint64 wadoLimit() const;
    void setWadoLimit(qint64 limit);
    bool batchEnabled() const;
    void setBatchEnabled(bool enabled);
    qint64 batchUploadCount() const;
    void setBatchUploadCount(qint64 count);
    bool compressToLS() const;
    void setCompressToLS(bool enabled);

    // The rows shown under their switches.
    bool showsConnectionLimit() const { return m_parallelRetrieve; }
    bool showsFilesPerRequest() const { return batchEnabled(); }

signals:
    void changed();

private:
    Settings& m_settings;
    bool m_parallelRetrieve = false;
};
