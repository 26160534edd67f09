/*
 * Checks that the gateway's text-backed enumerations hold together. A typed test runs the shared
 * round-trip check once for each listed enum. A plain test covers the study date filter modes, the
 * settings items and the setup steps. For titles and raw values it collects the texts into a set
 * and compares the set's size with the number of cases, so two cases that share one text show up
 * as a smaller set.
 */
#include "BrivelGateway/Browsers/BrivelCloudQidoStudyTableViewModel.h"
#include "BrivelGateway/Dashboard/GatewayLogsViewModel.h"
#include "BrivelGateway/Log/GatewayLogAction.h"
#include "BrivelGateway/Log/GatewayLogCategory.h"
#include "BrivelGateway/Log/GatewayLogLevel.h"
#include "BrivelGateway/Log/GatewayLogOutcome.h"
#include "BrivelGateway/Preferences/GatewaySettingsItem.h"
#include "BrivelGateway/Settings/GatewayAutoDeleteMode.h"
#include "BrivelGateway/SetupWizard/GatewaySetupIssueField.h"
#include "BrivelGateway/SetupWizard/GatewaySetupIssueFixAction.h"
#include "BrivelGateway/SetupWizard/GatewaySetupIssueSeverity.h"
#include "BrivelGateway/SetupWizard/GatewaySetupStep.h"
#include "BrivelGateway/Upload/StoreUploadExecutionMode.h"
#include "BrivelGateway/Upload/StoreUploadFailureKind.h"
#include "BrivelGateway/Upload/StoreUploadStopReason.h"
#include "tests/support/EveryCaseRoundTrips.h"

#include <QSet>

#include <gtest/gtest.h>

// Empty fixture whose only job is to give each type in GatewayTextEnums its own instance of the
// typed test below.
template <typename Enum>
class GatewayTextEnumCasesTest : public ::testing::Test {};

using GatewayTextEnums =
    ::testing::Types<GatewayLogAction, GatewayLogCategory, GatewayLogLevel, GatewayLogOutcome, GatewayAutoDeleteMode,
                     GatewaySetupIssueField, GatewaySetupIssueFixAction, GatewaySetupIssueSeverity,
                     StoreUpload::ExecutionMode, StoreUpload::FailureKind, StoreUpload::StopReason,
                     GatewayLogsViewModel::LevelFilter, GatewayLogsViewModel::CategoryFilter>;
TYPED_TEST_SUITE(GatewayTextEnumCasesTest, GatewayTextEnums);

TYPED_TEST(GatewayTextEnumCasesTest, EveryCaseRoundTripsThroughItsOwnText)
{
    expectEveryCaseRoundTrips<TypeParam>();
}

TEST(GatewayTextEnumsTest, EveryScreenChoiceHasItsOwnRawValue)
{
    QSet<QString> dateModeTitles;
    // Each mode must come back from its own raw text and have a non-empty title, and the raw text
    // goes into every failure message to name the case.
    for (const BrivelCloudStudyDateFilterMode mode : allStudyDateFilterModes()) {
        EXPECT_EQ(studyDateFilterModeFromRaw(rawValue(mode)), mode) << rawValue(mode).toStdString();
        EXPECT_FALSE(studyDateFilterModeTitle(mode).isEmpty()) << rawValue(mode).toStdString();
        dateModeTitles.insert(studyDateFilterModeTitle(mode));
    }
    // Titles must differ too: with n modes of which two share a title, the set holds n - 1 and
    // this check fails.
    EXPECT_EQ(dateModeTitles.size(), allStudyDateFilterModes().size());

    QSet<QString> items;
    for (const GatewaySettingsItem item : GatewaySettingsItems::all()) {
        SCOPED_TRACE(GatewaySettingsItems::rawValue(item).toStdString());
        EXPECT_FALSE(GatewaySettingsItems::title(item).isEmpty());
        EXPECT_FALSE(GatewaySettingsItems::systemImage(item).isEmpty());
        items.insert(GatewaySettingsItems::rawValue(item));
    }
    EXPECT_EQ(items.size(), GatewaySettingsItems::all().size());

    // A step's raw value is its page's index.
    for (qsizetype index = 0; index < GatewaySetupSteps::all().size(); ++index)
        EXPECT_EQ(GatewaySetupSteps::rawValue(GatewaySetupSteps::all()[index]), index);
}
