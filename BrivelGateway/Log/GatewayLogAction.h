/*
 * Declares the transfer-log action as a RawTextEnum over a plain enum Value, with the Qt
 * meta-object machinery needed to register Value. A case converts implicitly to the class, value()
 * turns the stored index back into a case, and rawText supplies each case's text.
 */
#pragma once

#include "KorUtils/RawTextEnum.h"

// What happened in a transfer-log event. The raw value is the case name in snake case
// ("listenerStartRequested" is "listener_start_requested").
class GatewayLogAction : public RawTextEnum<GatewayLogAction> {
    // Q_GADGET gives the class a static meta-object without deriving from QObject, which Q_ENUM
    // needs in order to register Value's names.
    Q_GADGET
public:
    // The declaration order fixes each case's index, and value() reads that index back. Keep
    // allCases in the same order.
    enum Value {
        // Listener and received files
        listenerStartRequested,
        listenerStartSucceeded,
        listenerStartFailed,
        listenerStopped,
        listenerIncomingPathResolutionFailed,
        listenerAnnouncementFailed,
        associationStarted,
        associationCompleted,
        associationFailed,
        fileReceivedCallback,
        importAttempted,
        importSucceeded,
        importFailed,
        incomingFileDeleted,
        // Upload runs
        uploadRunRequested,
        uploadRunStarted,
        uploadRunFinished,
        uploadRunRequeued,
        uploadCandidateSelected,
        uploadCandidateFileMissing,
        uploadAttemptStarted,
        uploadAttemptProgress,
        uploadAttemptSucceeded,
        uploadAttemptFailed,
        uploadResultRecorded,
        uploadStateRecovered,
        uploadIterationReconciled,
        // Retention clean-up
        localRetentionCleanupCompleted,
        localRetentionCleanupFailed,
        // Cloud study and series browsers
        brivelCloudQidoFetchStarted,
        brivelCloudQidoFetchSucceeded,
        brivelCloudQidoFetchFailed,
        brivelCloudDeleteBatchStarted,
        brivelCloudDeleteBatchCompleted,
        brivelCloudDeleteBatchFailed,
        brivelCloudDeleteStudyStarted,
        brivelCloudDeleteStudySucceeded,
        brivelCloudDeleteStudyFailed,
        brivelCloudSeriesFetchStarted,
        brivelCloudSeriesFetchSucceeded,
        brivelCloudSeriesFetchFailed,
        brivelCloudSeriesDeleteBatchStarted,
        brivelCloudSeriesDeleteBatchCompleted,
        brivelCloudSeriesDeleteBatchFailed,
        brivelCloudSeriesDeleteItemStarted,
        brivelCloudSeriesDeleteItemSucceeded,
        brivelCloudSeriesDeleteItemFailed,
        // Updater and version policy
        updaterStarted,
        updaterCheckRequested,
        updaterCheckFailed,
        versionPolicyCheckStarted,
        versionPolicyCheckSucceeded,
        versionPolicyCheckFailed,
        versionPolicyCriticalUpdateDetected,
        versionPolicyNonCriticalUpdateDetected,
        versionPolicyNoUpdate,
        versionPolicyOfflineWarningShown,
    };
    Q_ENUM(Value)

    constexpr GatewayLogAction(Value value) : RawTextEnum(value) {}   // NOLINT: implicit like a case
    // The cast is valid only while index() holds a position that Value declares.
    constexpr Value value() const { return static_cast<Value>(index()); }

    static const char* rawText(Value value);
};
