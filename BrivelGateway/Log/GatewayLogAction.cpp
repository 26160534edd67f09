/*
 * Gives the log action enum its list of cases and the text of each case. allCases returns one
 * shared list, built on its first call, with the cases in the order Value declares them. rawText
 * maps each case to its name in snake case. A new case needs an entry in Value, in this list and
 * in the switch, and all three must be kept in step.
 */
#include "BrivelGateway/Log/GatewayLogAction.h"

// The function returns a reference to a function-local static, so a caller may keep the reference
// for as long as the program runs.
const QList<GatewayLogAction>& GatewayLogAction::allCases()
{
    // The list is initialised once, on the first call, and C++ makes that initialisation
    // thread-safe, so concurrent first calls all see one complete list.
    static const QList<GatewayLogAction> cases{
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
        localRetentionCleanupCompleted,
        localRetentionCleanupFailed,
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
    return cases;
}

// The switch covers the cases with no default, so a compiler's unhandled-enumerator warning can
// flag a case that was added to Value but not here.
const char* GatewayLogAction::rawText(Value value)
{
    switch (value) {
    // Listener, association, import and incoming-file cases turn each capital into an underscore
    // and a lower-case letter. For example, listenerIncomingPathResolutionFailed gives
    // listener_incoming_path_resolution_failed.
    case listenerStartRequested:
        return "listener_start_requested";
    case listenerStartSucceeded:
        return "listener_start_succeeded";
    case listenerStartFailed:
        return "listener_start_failed";
    case listenerStopped:
        return "listener_stopped";
    case listenerIncomingPathResolutionFailed:
        return "listener_incoming_path_resolution_failed";
    case listenerAnnouncementFailed:
        return "listener_announcement_failed";
    case associationStarted:
        return "association_started";
    case associationCompleted:
        return "association_completed";
    case associationFailed:
        return "association_failed";
    case fileReceivedCallback:
        return "file_received_callback";
    case importAttempted:
        return "import_attempted";
    case importSucceeded:
        return "import_succeeded";
    case importFailed:
        return "import_failed";
    case incomingFileDeleted:
        return "incoming_file_deleted";
    // The upload run cases follow the same rule. For example, uploadIterationReconciled gives
    // upload_iteration_reconciled.
    case uploadRunRequested:
        return "upload_run_requested";
    case uploadRunStarted:
        return "upload_run_started";
    case uploadRunFinished:
        return "upload_run_finished";
    case uploadRunRequeued:
        return "upload_run_requeued";
    case uploadCandidateSelected:
        return "upload_candidate_selected";
    case uploadCandidateFileMissing:
        return "upload_candidate_file_missing";
    case uploadAttemptStarted:
        return "upload_attempt_started";
    case uploadAttemptProgress:
        return "upload_attempt_progress";
    case uploadAttemptSucceeded:
        return "upload_attempt_succeeded";
    case uploadAttemptFailed:
        return "upload_attempt_failed";
    case uploadResultRecorded:
        return "upload_result_recorded";
    case uploadStateRecovered:
        return "upload_state_recovered";
    case uploadIterationReconciled:
        return "upload_iteration_reconciled";
    // The retention cases follow the same rule. For example, localRetentionCleanupCompleted gives
    // local_retention_cleanup_completed, with cleanup kept as one word.
    case localRetentionCleanupCompleted:
        return "local_retention_cleanup_completed";
    case localRetentionCleanupFailed:
        return "local_retention_cleanup_failed";
    // The cloud prefix brivelCloud splits into brivel_cloud, and Qido stays one word, qido,
    // because it has only one capital.
    case brivelCloudQidoFetchStarted:
        return "brivel_cloud_qido_fetch_started";
    case brivelCloudQidoFetchSucceeded:
        return "brivel_cloud_qido_fetch_succeeded";
    case brivelCloudQidoFetchFailed:
        return "brivel_cloud_qido_fetch_failed";
    case brivelCloudDeleteBatchStarted:
        return "brivel_cloud_delete_batch_started";
    case brivelCloudDeleteBatchCompleted:
        return "brivel_cloud_delete_batch_completed";
    case brivelCloudDeleteBatchFailed:
        return "brivel_cloud_delete_batch_failed";
    case brivelCloudDeleteStudyStarted:
        return "brivel_cloud_delete_study_started";
    case brivelCloudDeleteStudySucceeded:
        return "brivel_cloud_delete_study_succeeded";
    case brivelCloudDeleteStudyFailed:
        return "brivel_cloud_delete_study_failed";
    case brivelCloudSeriesFetchStarted:
        return "brivel_cloud_series_fetch_started";
    case brivelCloudSeriesFetchSucceeded:
        return "brivel_cloud_series_fetch_succeeded";
    case brivelCloudSeriesFetchFailed:
        return "brivel_cloud_series_fetch_failed";
    // The series delete cases keep every word of the case name, so
    // brivelCloudSeriesDeleteBatchStarted gives brivel_cloud_series_delete_batch_started.
    case brivelCloudSeriesDeleteBatchStarted:
        return "brivel_cloud_series_delete_batch_started";
    case brivelCloudSeriesDeleteBatchCompleted:
        return "brivel_cloud_series_delete_batch_completed";
    case brivelCloudSeriesDeleteBatchFailed:
        return "brivel_cloud_series_delete_batch_failed";
    case brivelCloudSeriesDeleteItemStarted:
        return "brivel_cloud_series_delete_item_started";
    case brivelCloudSeriesDeleteItemSucceeded:
        return "brivel_cloud_series_delete_item_succeeded";
    case brivelCloudSeriesDeleteItemFailed:
        return "brivel_cloud_series_delete_item_failed";
    // The updater and version policy cases follow the same rule, so each capital starts a new word
    // even inside a term. For example, versionPolicyNonCriticalUpdateDetected gives non_critical.
    case updaterStarted:
        return "updater_started";
    case updaterCheckRequested:
        return "updater_check_requested";
    case updaterCheckFailed:
        return "updater_check_failed";
    case versionPolicyCheckStarted:
        return "version_policy_check_started";
    case versionPolicyCheckSucceeded:
        return "version_policy_check_succeeded";
    case versionPolicyCheckFailed:
        return "version_policy_check_failed";
    case versionPolicyCriticalUpdateDetected:
        return "version_policy_critical_update_detected";
    case versionPolicyNonCriticalUpdateDetected:
        return "version_policy_non_critical_update_detected";
    case versionPolicyNoUpdate:
        return "version_policy_no_update";
    case versionPolicyOfflineWarningShown:
        return "version_policy_offline_warning_shown";
    }
    // This line is reached only for a Value outside the declared cases, such as an integer cast to
    // Value. It returns empty text instead of running off the end of a function that must return a
    // value.
    return "";
}
