#include "KorDCMNetwork/Internal/StoreAssociation.h"

#include "KorDCMNetwork/Internal/IncomingFileStream.h"
#include "KorUtils/Log.h"

#include "dcmtk/dcmdata/dcdeftag.h"
#include "dcmtk/dcmdata/dcfilefo.h"
#include "dcmtk/dcmdata/dcostrmf.h"
#include "dcmtk/dcmdata/dcuid.h"
#include "dcmtk/dcmnet/assoc.h"
#include "dcmtk/dcmnet/dimse.h"

#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include <exception>

namespace {

// Values longer than this are skipped, not loaded, when a received file is checked.
constexpr Uint32 largeValueLength = 4096;

// The caller's callbacks run on this thread inside DCMTK: nothing they throw may cross into it.
template <typename Result, typename Call>
Result guarded(const char* name, Result fallback, const Call& call)
{
    try {
        return call();
    } catch (const std::exception& error) {
        Log::error(QStringLiteral("The listener's %1 callback failed: %2").arg(QLatin1String(name), QString::fromUtf8(error.what())));
    } catch (...) {
        Log::error(QStringLiteral("The listener's %1 callback failed.").arg(QLatin1String(name)));
    }
    return fallback;
}

template <typename Callback, typename... Args>
void notify(const char* name, const Callback& callback, Args... args)
{
    if (callback)
        guarded(name, false, [&] {
            callback(std::move(args)...);
            return true;
        });
}

template <typename Callback, typename... Args>
bool ask(const char* name, const Callback& callback, bool fallback, Args... args)
{
    return callback ? guarded(name, fallback, [&] { return callback(std::move(args)...); }) : fallback;
}

QString stoppedText()
{
    return QStringLiteral("The listener was stopped.");
}

QString aeTitleText(const char* title)
{
    return QString::fromLatin1(title).trimmed();
}

} // namespace

StoreAssociation::StoreAssociation(std::shared_ptr<ListenerContext> context)
    : m_context(std::move(context)), m_associationId(QUuid::createUuid().toString(QUuid::WithoutBraces))
{
}

StoreAssociation::~StoreAssociation()
{
    givePlaceBack();
}

void StoreAssociation::serve(T_ASC_Association* association)
{
    m_association = association;
    const OFCondition result = run(association);
    if (result.bad())
        reportFailure(QString::fromUtf8(result.text()));
    // The refusal, release response or abort has been sent; waiting for the peer to close its end
    // first would let it hold this thread for minutes.
    ASC_dropAssociation(association);
}

void StoreAssociation::notifyAssociationRequest(const T_ASC_Parameters& params, DcmSCPActionType& desiredAction)
{
    m_callingAETitle = aeTitleText(params.DULparams.callingAPTitle);
    m_holdsPlace = m_context->places.take();
    if (!m_holdsPlace) {
        m_busy = true;
        m_refusal = QStringLiteral("Association refused: the listener serves too many associations at once.");
        desiredAction = DCMSCP_ACTION_REFUSE_ASSOCIATION;
    } else if (m_context->stopping) {
        m_refusal = QStringLiteral("Association refused: the listener is stopping.");
        desiredAction = DCMSCP_ACTION_REFUSE_ASSOCIATION;
    } else if (!ask("should accept association", m_context->callbacks.shouldAcceptAssociation, true)) {
        m_refusal = QStringLiteral("Association refused by the receiver.");
        desiredAction = DCMSCP_ACTION_REFUSE_ASSOCIATION;
    }
}

OFBool StoreAssociation::checkCalledAETitleAccepted(const OFString& calledAETitle)
{
    const QString called = aeTitleText(calledAETitle.c_str());
    if (called == m_context->aeTitle)
        return OFTrue;
    m_refusal = QStringLiteral("Association refused: the called AE title \"%1\" is not this listener's \"%2\".")
                    .arg(called, m_context->aeTitle);
    return OFFalse;
}

OFCondition StoreAssociation::negotiateAssociation()
{
    // Every storage SOP class DCMTK knows: more than its configured contexts may hold, so the
    // proposal is answered here directly, with our order of transfer syntaxes deciding.
    const char* verification[] = {UID_VerificationSOPClass};
    std::vector<const char*> verificationSyntaxes = m_context->verificationSyntaxUids;
    std::vector<const char*> storageSyntaxes = m_context->storageSyntaxUids;
    OFCondition result = ASC_acceptContextsWithPreferredTransferSyntaxes(
        m_association->params, verification, 1, verificationSyntaxes.data(), static_cast<int>(verificationSyntaxes.size()));
    if (result.good())
        result = ASC_acceptContextsWithPreferredTransferSyntaxes(
            m_association->params, dcmAllStorageSOPClassUIDs, numberOfDcmAllStorageSOPClassUIDs, storageSyntaxes.data(),
            static_cast<int>(storageSyntaxes.size()));
    if (result.bad())
        m_refusal = QStringLiteral("Association refused: its presentation contexts cannot be negotiated (%1).")
                        .arg(QString::fromUtf8(result.text()));
    return result;
}

void StoreAssociation::notifyAssociationAcknowledge()
{
    m_acknowledged = true;
    notify("started", m_context->callbacks.started, m_callingAETitle, m_associationId);
}

OFCondition StoreAssociation::handleIncomingCommand(T_DIMSE_Message* incomingMsg, const DcmPresentationContextInfo& presInfo)
{
    notify("incoming data", m_context->callbacks.incomingData);
    if (m_context->stopping)
        return endWith(stoppedText());
    if (ask("is cancelled", m_context->callbacks.isCancelled, false, m_associationId))
        return endWith(QStringLiteral("The association was cancelled by the receiver."));
    if (incomingMsg->CommandField == DIMSE_C_STORE_RQ)
        return storeIncomingFile(incomingMsg->msg.CStoreRQ, presInfo.presentationContextID);
    // C-ECHO is answered there; any other command ends the association.
    return DcmThreadSCP::handleIncomingCommand(incomingMsg, presInfo);
}

OFCondition StoreAssociation::storeIncomingFile(T_DIMSE_C_StoreRQ& request, T_ASC_PresentationContextID presentationId)
{
    QString error;
    const std::optional<IncomingFolder::Reservation> file = m_context->folder.reserve(error);
    if (!file) {
        Log::error(error);
        return refuseIncomingFile(request, presentationId);
    }
    std::optional<IncomingFileStream> stream;
    const OFCondition received = receiveIntoFile(request, presentationId, file->partPath, stream, error);
    if (received.bad()) {
        stream.reset();
        m_context->folder.discard(*file);
        return received;
    }
    // Checked while the disk writes the file's last bytes, before the wait for the sync: a file not
    // kept costs no sync.
    const auto refuse = [&](unsigned short status) {
        stream.reset();
        m_context->folder.discard(*file);
        Log::error(error);
        return sendSTOREResponse(presentationId, request, status);
    };
    if (!error.isEmpty())
        return refuse(STATUS_STORE_Refused_OutOfResources);
    if (!holdsTheRequestedInstance(file->partPath, request, error))
        return refuse(STATUS_STORE_Error_CannotUnderstand);
    if (!stream->finish(error))
        return refuse(STATUS_STORE_Refused_OutOfResources);
    if (!m_context->folder.commit(*file, error)) {
        m_context->folder.discard(*file);
        Log::error(error);
        return sendSTOREResponse(presentationId, request, STATUS_STORE_Refused_OutOfResources);
    }
    // The file, synced and under its final name, is handed over before the sender hears that it is
    // stored: a sender told so may delete its copy.
    const double size = static_cast<double>(QFileInfo(file->finalPath).size());
    notify("progress", m_context->callbacks.progress, m_callingAETitle, file->finalPath, m_associationId, size);
    return sendSTOREResponse(presentationId, request, STATUS_Success);
}

OFCondition StoreAssociation::receiveIntoFile(T_DIMSE_C_StoreRQ& request, T_ASC_PresentationContextID presentationId,
                                              const QString& path, std::optional<IncomingFileStream>& stream, QString& error)
{
    // The meta header first, as DCMTK writes it; the data set then streams through a stream whose
    // every write is checked. A file that cannot be written is still read off the wire, to the end,
    // so the sender gets an answer.
    DcmOutputFileStream* header = nullptr;
    const QByteArray encodedPath = QFile::encodeName(path);
    OFCondition result = DIMSE_createFilestream(OFFilename(encodedPath.constData()), &request, m_association,
                                                presentationId, OFTrue, &header);
    qint64 headerLength = -1;
    if (result.good()) {
        headerLength = header->tell();
        header->flush();
    }
    delete header;
    if (result.bad() || QFileInfo(path).size() != headerLength) {
        error = QStringLiteral("The meta header of a received file cannot be written: %1")
                    .arg(result.bad() ? QString::fromUtf8(result.text()) : QStringLiteral("the file is incomplete"));
        DIC_UL bytes = 0;
        DIC_UL fragments = 0;
        return DIMSE_ignoreDataSet(m_association, getDIMSEBlockingMode(), static_cast<int>(getDIMSETimeout()), &bytes,
                                   &fragments);
    }
    stream.emplace(path, m_context->folder.fileSystem());
    T_ASC_PresentationContextID receivedId = presentationId;
    result = DIMSE_receiveDataSetInFile(m_association, getDIMSEBlockingMode(), static_cast<int>(getDIMSETimeout()),
                                        &receivedId, &*stream, nullptr, nullptr);
    if (result.good() && receivedId != presentationId)
        result = DIMSE_BADDATA;
    // A file of a failed association is discarded: not worth a wait for the disk.
    if (result.good()) {
        QString writeError;
        if (!stream->finishWriting(writeError))
            error = writeError;
    }
    return result;
}

bool StoreAssociation::holdsTheRequestedInstance(const QString& path, const T_DIMSE_C_StoreRQ& request, QString& error)
{
    // Parsed to its end, large values skipped: data that is no data set, or is cut short, is not kept.
    DcmFileFormat file;
    const OFCondition loaded = file.loadFile(OFFilename(QFile::encodeName(path).constData()), EXS_Unknown, EGL_noChange,
                                             largeValueLength, ERM_fileOnly);
    if (loaded.bad()) {
        error = QStringLiteral("A received data set cannot be read: %1").arg(QString::fromUtf8(loaded.text()));
        return false;
    }
    OFString sopClass;
    OFString sopInstance;
    file.getDataset()->findAndGetOFString(DCM_SOPClassUID, sopClass);
    file.getDataset()->findAndGetOFString(DCM_SOPInstanceUID, sopInstance);
    // Which of the two differs, never their values: an instance UID identifies a patient's image.
    QString mismatch;
    if (sopClass.empty() || sopInstance.empty())
        mismatch = QStringLiteral("it names no SOP class or no SOP instance");
    else if (sopClass != request.AffectedSOPClassUID)
        mismatch = QStringLiteral("its SOP class differs");
    else if (sopInstance != request.AffectedSOPInstanceUID)
        mismatch = QStringLiteral("its SOP instance differs");
    if (mismatch.isEmpty())
        return true;
    error = QStringLiteral("A received data set is not the instance its request names: %1.").arg(mismatch);
    return false;
}

OFCondition StoreAssociation::refuseIncomingFile(T_DIMSE_C_StoreRQ& request, T_ASC_PresentationContextID presentationId)
{
    // Take the data set off the wire, drop it, and tell the sender it was not stored.
    DcmDataset* dataset = nullptr;
    const OFCondition received = receiveSTORERequest(request, presentationId, dataset);
    delete dataset;
    if (received.bad())
        return received;
    return sendSTOREResponse(presentationId, request, STATUS_STORE_Refused_OutOfResources);
}

OFCondition StoreAssociation::endWith(const QString& message)
{
    m_failure = message;
    return makeOFCondition(OFM_dcmnet, 1301, OF_error, "Association ended by the receiver");
}

void StoreAssociation::notifyReleaseRequest()
{
    if (m_reported)
        return;
    m_reported = true;
    givePlaceBack();
    notify("complete", m_context->callbacks.complete, m_associationId);
}

void StoreAssociation::notifyAbortRequest()
{
    // A stop cuts the connection, which DCMTK reads as an abort.
    reportFailure(m_context->stopping ? stoppedText() : QStringLiteral("The peer aborted the association."));
}

void StoreAssociation::notifyDIMSEError(const OFCondition& cond)
{
    if (!m_failure.isEmpty())
        reportFailure(m_failure);
    else if (m_context->stopping)
        reportFailure(stoppedText());
    else
        reportFailure(QString::fromUtf8(cond.text()));
}

void StoreAssociation::notifyAssociationTermination()
{
    if (m_reported)
        return;
    if (!m_acknowledged)
        reportFailure(m_refusal.isEmpty()
                          ? QStringLiteral("Association refused: no proposed presentation context was acceptable.")
                          : m_refusal);
    else
        reportFailure(QStringLiteral("The association ended unexpectedly."));
}

void StoreAssociation::refuseAssociation(DcmRefuseReasonType reason)
{
    // A busy listener refuses for the moment (rejected-transient, local limit exceeded): the sender
    // tries again later instead of giving up.
    DcmThreadSCP::refuseAssociation(m_busy ? DCMSCP_TOO_MANY_ASSOCIATIONS : reason);
}

void StoreAssociation::reportFailure(const QString& message)
{
    if (m_reported)
        return;
    m_reported = true;
    givePlaceBack();
    notify("failed", m_context->callbacks.failed, m_associationId, message);
}

void StoreAssociation::givePlaceBack()
{
    if (m_holdsPlace)
        m_context->places.giveBack();
    m_holdsPlace = false;
}
