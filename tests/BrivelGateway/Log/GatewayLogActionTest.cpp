/*
 * Fixes the raw text of every GatewayLogAction case and their order in allCases. Each text must
 * map back to the same case through fromRawValue. A case name written as an identifier rather than
 * as its raw text is rejected with nullopt.
 */
#include "BrivelGateway/Log/GatewayLogAction.h"

#include <QSet>

#include <gtest/gtest.h>

TEST(GatewayLogActionTest, RawValuesAreTheStoredTextsInOrder)
{
    // These texts are in every stored log file and what the log viewer filters on.
    const QStringList expected = QStringLiteral(
        "listener_start_requested listener_start_succeeded listener_start_failed listener_stopped "
        "listener_incoming_path_resolution_failed listener_announcement_failed association_started association_completed association_failed "
        "file_received_callback import_attempted import_succeeded import_failed incoming_file_deleted "
        "upload_run_requested upload_run_started upload_run_finished upload_run_requeued upload_candidate_selected "
        "upload_candidate_file_missing upload_attempt_started upload_attempt_progress upload_attempt_succeeded "
        "upload_attempt_failed upload_result_recorded upload_state_recovered upload_iteration_reconciled "
        "local_retention_cleanup_completed local_retention_cleanup_failed "
        "brivel_cloud_qido_fetch_started brivel_cloud_qido_fetch_succeeded brivel_cloud_qido_fetch_failed "
        "brivel_cloud_delete_batch_started brivel_cloud_delete_batch_completed brivel_cloud_delete_batch_failed "
        "brivel_cloud_delete_study_started brivel_cloud_delete_study_succeeded brivel_cloud_delete_study_failed "
        "brivel_cloud_series_fetch_started brivel_cloud_series_fetch_succeeded brivel_cloud_series_fetch_failed "
        "brivel_cloud_series_delete_batch_started brivel_cloud_series_delete_batch_completed "
        "brivel_cloud_series_delete_batch_failed brivel_cloud_series_delete_item_started "
        "brivel_cloud_series_delete_item_succeeded brivel_cloud_series_delete_item_failed "
        "updater_started updater_check_requested updater_check_failed version_policy_check_started "
        "version_policy_check_succeeded version_policy_check_failed version_policy_critical_update_detected "
        "version_policy_non_critical_update_detected version_policy_no_update version_policy_offline_warning_shown")
        .split(u' ');
    QStringList actual;
    QSet<GatewayLogAction> distinct;
    // Collects the raw texts in allCases order and checks on the spot that each one maps back to
    // its own case.
    for (const GatewayLogAction& action : GatewayLogAction::allCases()) {
        actual << action.rawValue();
        distinct.insert(action);
        EXPECT_EQ(GatewayLogAction::fromRawValue(action.rawValue()), action);
    }
    EXPECT_EQ(actual, expected);
    // Together with the equal lists above, the set's size rules out two cases that compare equal.
    EXPECT_EQ(distinct.size(), expected.size());
    EXPECT_EQ(GatewayLogAction(GatewayLogAction::brivelCloudQidoFetchStarted).rawValue(),
              QStringLiteral("brivel_cloud_qido_fetch_started"));
    // The camel-case spelling of a case name is not a raw value, so lookup gives nullopt.
    EXPECT_EQ(GatewayLogAction::fromRawValue(QStringLiteral("listenerStartRequested")), std::nullopt);
}
