/*
 * Tests the Brivel Cloud settings pane model against a Settings object backed by a UserDefaults
 * file in a test home. The parallel switch is read from the retrieve-mode key once, at
 * construction, and is written only on a change. Pickers that are hidden keep their values, and
 * stored values outside the picker choices are left alone. A new Settings over the same defaults
 * stands in for the next start. It checks that StoreUpload::ExecutionConfig::current reads back
 * exactly what the pane wrote.
 */
#include "BrivelGateway/Preferences/BrivelCloudSettingsPaneModel.h"

#include "BrivelGateway/Settings/Settings.h"
#include "BrivelGateway/Upload/StoreUploadExecutionConfig.h"
#include "KorUtils/PropertyWrappers/UserDefaults.h"
#include "tests/support/TestHome.h"

#include <gtest/gtest.h>

namespace {

class BrivelCloudSettingsPaneModelTest : public ::testing::Test {
protected:
    TestHome home;
    UserDefaults defaults{home.filePath(QStringLiteral("defaults.json"))};
    Settings settings{defaults};

    // Returns the raw stored value, or nullopt when the key is absent, so the tests can see both
    // the type and the value written.
    std::optional<UserDefaults::Value> retrieveMode() const { return defaults.value(Settings::retrieveModeKey); }
};

} // namespace

TEST_F(BrivelCloudSettingsPaneModelTest, TheParallelSwitchIsReadOnceAndWrittenOnlyOnAChange)
{
    // Any stored integer other than zero turns the switch on, for example 2. A missing key, zero
    // or a non-integer such as the string "1" leaves it off.
    const struct {
        const char* name;
        std::optional<UserDefaults::Value> stored;
        bool on;
    } cases[] = {
        {"absent", std::nullopt, false},
        {"zero", qint64(0), false},
        {"any other integer", qint64(2), true},
        {"not an integer", QStringLiteral("1"), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Stores or removes the key so each case starts from its own stored value, whatever the
        // previous case left.
        ASSERT_TRUE(c.stored ? defaults.set(Settings::retrieveModeKey, *c.stored)
                             : defaults.remove(Settings::retrieveModeKey));
        BrivelCloudSettingsPaneModel model(settings);
        EXPECT_EQ(model.parallelRetrieve(), c.on);
        EXPECT_EQ(model.showsConnectionLimit(), c.on);
        // Constructing the model leaves odd values as they are; for example, the string "1" is
        // still a string afterwards.
        EXPECT_EQ(retrieveMode(), c.stored) << "making the pane writes nothing";

        // Writes the opposite setting behind the model's back: 0 when the switch is on, 5 when it
        // is off.
        ASSERT_TRUE(defaults.set(Settings::retrieveModeKey, qint64(c.on ? 0 : 5)));
        EXPECT_EQ(model.parallelRetrieve(), c.on) << "not watched afterwards";

        // Switching on writes 1 and switching off writes 0. So the "any other integer" case,
        // stored as 2, is turned off to 0 and back on to 1, not to 2.
        model.setParallelRetrieve(!c.on);
        EXPECT_EQ(retrieveMode(), UserDefaults::Value(qint64(c.on ? 0 : 1)));
        model.setParallelRetrieve(c.on);
        EXPECT_EQ(retrieveMode(), UserDefaults::Value(qint64(c.on ? 1 : 0)));
    }
}

TEST_F(BrivelCloudSettingsPaneModelTest, HiddenPickersKeepTheirValuesAndOddStoredValuesStay)
{
    BrivelCloudSettingsPaneModel model(settings);
    model.setParallelRetrieve(true);
    model.setWadoLimit(8);
    model.setParallelRetrieve(false);
    EXPECT_FALSE(model.showsConnectionLimit());
    // The connection limit picker is hidden while the switch is off, yet the model keeps reporting
    // 8.
    EXPECT_EQ(model.wadoLimit(), 8);

    model.setBatchUploadCount(24);
    model.setBatchEnabled(false);
    EXPECT_FALSE(model.showsFilesPerRequest());
    EXPECT_EQ(model.batchUploadCount(), 24);

    // Assigned through the settings property rather than the model, to store a count the picker
    // cannot offer.
    settings.brivelCloudBatchUploadCount = 3;   // not a choice of the picker
    EXPECT_FALSE(BrivelCloudSettingsPaneModel::filesPerRequestChoices().contains(3));
    Settings stored(defaults);   // read back from the store, as at the next start
    // Reopening shows the stored 3 as it is, and keeps the limit of 8 and the batch switch that is
    // off from earlier.
    BrivelCloudSettingsPaneModel reopened(stored);
    EXPECT_EQ(reopened.wadoLimit(), 8);
    EXPECT_EQ(reopened.batchUploadCount(), 3);
    EXPECT_FALSE(reopened.batchEnabled());
}

TEST_F(BrivelCloudSettingsPaneModelTest, WhatThePaneStoresIsWhatTheNextUploadRunUses)
{
    BrivelCloudSettingsPaneModel model(settings);
    // With nothing stored, an upload run uses the single mode.
    EXPECT_EQ(StoreUpload::ExecutionConfig::current(settings, defaults).mode, StoreUpload::ExecutionMode::single);

    model.setParallelRetrieve(true);
    model.setWadoLimit(6);
    model.setBatchEnabled(true);
    model.setBatchUploadCount(16);
    model.setCompressToLS(false);
    const StoreUpload::ExecutionConfig config = StoreUpload::ExecutionConfig::current(settings, defaults);
    // The parallel switch and batch uploads together select the parallel batch mode; compression
    // stays off as set.
    EXPECT_EQ(config, StoreUpload::ExecutionConfig::make(6, 16, false, true, true));
    EXPECT_EQ(config.mode, StoreUpload::ExecutionMode::parallelBatch);
    EXPECT_FALSE(config.compressionEnabled);

    model.setBatchEnabled(false);
    // With batch uploads off but the parallel switch still on, the mode falls back to
    // parallelFile.
    EXPECT_EQ(StoreUpload::ExecutionConfig::current(settings, defaults).mode, StoreUpload::ExecutionMode::parallelFile);

    Settings stored(defaults);   // the runs after a restart
    // Only the fourth argument differs from the earlier expectation, following the batch switch
    // turned off before the restart.
    EXPECT_EQ(StoreUpload::ExecutionConfig::current(stored, defaults),
              StoreUpload::ExecutionConfig::make(6, 16, false, false, true));
}
