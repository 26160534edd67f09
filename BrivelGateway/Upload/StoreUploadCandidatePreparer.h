#pragma once

#include "BrivelGateway/Log/StoreLogEmitter.h"
#include "BrivelGateway/Upload/StoreUploadCandidateContext.h"
#include "BrivelGateway/Upload/StoreUploadCandidatePreparationResult.h"
#include "BrivelGateway/Upload/StoreUploadExecutionConfig.h"
#include "BrivelGateway/Upload/StoreUploadPreparedCandidate.h"
#include "BrivelGateway/Upload/StoreUploadRunScope.h"

#include <QCoro/QCoroTask>
#include <QFuture>
#include <QHash>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QThreadPool;

// Makes a candidate ready to send: the stored file, or its JPEG-LS lossless copy when the run
// compresses, with how it was prepared in its details; and removes those copies after the upload.
// Reading and converting run on the workers. Conversions may be started ahead of the candidates'
// turns, so that they overlap the uploads before them; a candidate's preparation then takes its copy,
// with the request body made ready from it (hashed), instead of converting again. GUI thread.
class StoreUploadCandidatePreparer {
public:
    // Converts a file to JPEG-LS lossless: the copy's path, or none with a reason in *errorText.
    // Called on a worker.
    using Converter = std::function<std::optional<QString>(const QString& path, std::optional<QString>* errorText)>;

    StoreUploadCandidatePreparer(StoreLogEmitter& log, QThreadPool& workers, Converter converter);

    // Never throws; a stored file that is gone is reported by its event and comes back as missing.
    QCoro::Task<StoreUpload::CandidatePreparationResult> prepare(StoreUpload::CandidateContext context,
                                                                 StoreUpload::ExecutionConfig config,
                                                                 StoreUpload::RunScope scope,
                                                                 QMap<QString, QString> details);
    // Starts converting, on the workers, the stored files of candidates whose preparation comes later
    // in this run (none when the configuration does not compress, none twice). Nothing is selected,
    // marked or sent for them until their turn; what no preparation takes is deleted by
    // dropConversionsAhead().
    void convertAhead(const QList<StoreUpload::CandidateContext>& contexts, const StoreUpload::ExecutionConfig& config);
    // Waits for the conversions started ahead that no preparation took, and deletes their copies,
    // except those of the candidates kept (which a later iteration of the run may take); and waits
    // for the deletions started by removeConvertedFileLater().
    QCoro::Task<> dropConversionsAhead(QList<StoreUpload::CandidateContext> kept = {});

    // Deletes the converted copies, never a stored file; best effort.
    QCoro::Task<> removeConvertedFile(StoreUpload::PreparedCandidate prepared);
    QCoro::Task<> removeConvertedFiles(QList<StoreUpload::PreparedCandidate> prepared);
    // The same, on a worker, without waiting: the next candidate's turn does not wait for a deletion.
    void removeConvertedFileLater(const StoreUpload::PreparedCandidate& prepared);

    // The event of a candidate whose stored file is gone.
    static StoreLogEntry fileMissingEvent(const StoreUpload::CandidateContext& context, const QString& runId,
                                          const QMap<QString, QString>& details);
    // Trimmed, without empty ones.
    static QSet<QString> normalizedUIDs(const QStringList& uids);

private:
    QCoro::Task<> removeCopies(QStringList copies);

    // What the converter returned for a stored file.
    struct Conversion {
        bool converted = false;   // false: the stored file was not there
        std::optional<QString> copy;
        std::optional<QString> errorText;
        std::optional<BrvStowBody> body;   // the copy's request body, when it could be read
    };

    StoreLogEmitter& m_log;
    QThreadPool& m_workers;
    Converter m_converter;
    QHash<QString, QFuture<Conversion>> m_ahead;   // by standardized stored path
    QList<QFuture<void>> m_removals;   // started by removeConvertedFileLater, not yet waited for
};
