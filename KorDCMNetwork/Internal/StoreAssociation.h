#pragma once

#include "dcmtk/config/osconfig.h"
#include "dcmtk/dcmnet/scpthrd.h"

#include "KorDCMNetwork/Internal/IncomingFileStream.h"
#include "KorDCMNetwork/Internal/ListenerContext.h"

#include <QString>

#include <memory>
#include <optional>

// One association of the listener, served on its own thread: C-ECHO, and C-STORE straight into a
// private file of the incoming folder. Its life is reported through the listener's callbacks:
// started once acknowledged, then exactly one of complete (the peer released it) or failed
// (aborted, timed out, cut by a stop, or refused before it started). It holds one of the
// listener's places from its request until it ends; when every place is taken, its request is
// refused for the moment.
class StoreAssociation final : public DcmThreadSCP {
public:
    explicit StoreAssociation(std::shared_ptr<ListenerContext> context);
    ~StoreAssociation() override;

    const QString& associationId() const { return m_associationId; }

    // Negotiates the received association request, serves the association until it ends, and then
    // closes the connection at once: a peer that keeps its end open holds nothing of the listener.
    void serve(T_ASC_Association* association);

protected:
    void notifyAssociationRequest(const T_ASC_Parameters& params, DcmSCPActionType& desiredAction) override;
    OFBool checkCalledAETitleAccepted(const OFString& calledAETitle) override;
    OFCondition negotiateAssociation() override;
    void notifyAssociationAcknowledge() override;
    OFCondition handleIncomingCommand(T_DIMSE_Message* incomingMsg, const DcmPresentationContextInfo& presInfo) override;
    void notifyReleaseRequest() override;
    void notifyAbortRequest() override;
    void notifyDIMSEError(const OFCondition& cond) override;
    void notifyAssociationTermination() override;
    void refuseAssociation(DcmRefuseReasonType reason) override;

private:
    OFCondition storeIncomingFile(T_DIMSE_C_StoreRQ& request, T_ASC_PresentationContextID presentationId);
    OFCondition refuseIncomingFile(T_DIMSE_C_StoreRQ& request, T_ASC_PresentationContextID presentationId);
    // Receives the data set into the file through stream, left open and unsynced; a bad result when
    // the association failed, else an error when the file could not be written completely.
    OFCondition receiveIntoFile(T_DIMSE_C_StoreRQ& request, T_ASC_PresentationContextID presentationId,
                                const QString& path, std::optional<IncomingFileStream>& stream, QString& error);
    // Whether the file parses to its end as the instance the request names.
    static bool holdsTheRequestedInstance(const QString& path, const T_DIMSE_C_StoreRQ& request, QString& error);
    OFCondition endWith(const QString& message);
    void reportFailure(const QString& message);
    void givePlaceBack();

    std::shared_ptr<ListenerContext> m_context;
    T_ASC_Association* m_association = nullptr;   // DCMTK's SCP owns it once served
    QString m_associationId;
    QString m_callingAETitle;
    QString m_refusal;          // why the request was refused, when it was
    QString m_failure;          // why we ended the association ourselves, when we did
    bool m_busy = false;        // refused because every place was taken
    bool m_holdsPlace = false;
    bool m_acknowledged = false;
    bool m_reported = false;    // complete or failed was called
};
