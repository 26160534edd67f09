/*
 * Checks that storage limits decode into 32-bit floats and encode as the float's shortest text,
 * and that the settings and boolean replies need each flag as a JSON boolean.
 */
#include "BrivelAPI/api/UserAPI/BrvCloudLimitResponse.h"

#include "BrivelAPI/api/UserAPI/BrvBooleanResponse.h"
#include "BrivelAPI/api/UserAPI/BrvUserSettingsResponse.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

TEST(BrvCloudLimitResponseTest, KilobytesAreReadAsThirtyTwoBitFloats)
{
    const BrvCloudLimitResponse limit =
        BrvCloudLimitResponse::fromJson({{"allowanceInKb", 1048576}, {"usedBrivelCloudDataInKb", 512}});
    EXPECT_EQ(limit.allowanceInKb, 1048576.0f);
    EXPECT_EQ(limit.usedBrivelCloudDataInKb, 512.0f);
    // 16777217 is one above 2^24 and has no float form, so it rounds to 16777216.
    EXPECT_EQ(
        BrvCloudLimitResponse::fromJson({{"allowanceInKb", 16777217}, {"usedBrivelCloudDataInKb", 0.1}}).allowanceInKb,
        16777216.0f);
    // Written as the float's shortest text, not as the double nearest to it.
    EXPECT_EQ(QJsonDocument(BrvCloudLimitResponse{0.1f, 2.5f}.toJson()).toJson(QJsonDocument::Compact),
              R"({"allowanceInKb":0.1,"usedBrivelCloudDataInKb":2.5})");
    // A number sent as text is rejected.
    EXPECT_THROW(BrvCloudLimitResponse::fromJson({{"allowanceInKb", "1"}, {"usedBrivelCloudDataInKb", 0}}),
                 JsonDecodingError);
    // 1e300 lies beyond the float range, and decoding rejects it.
    EXPECT_THROW(BrvCloudLimitResponse::fromJson({{"allowanceInKb", 1e300}, {"usedBrivelCloudDataInKb", 0}}),
                 JsonDecodingError);
}

TEST(BrvCloudLimitResponseTest, FlagRepliesNeedEveryFlagAsABoolean)
{
    // The extra somethingNew key is ignored, while dropping a required flag, checked here with
    // hasGivenConsent, fails.
    const QJsonObject settings{{"isImportEnabled", true},        {"showNotifyPatientsFromDownload", false},
                               {"isMarketingEmailEnabled", true}, {"isMarketingPushEnabled", false},
                               {"hasGivenConsent", true},         {"somethingNew", 1}};
    EXPECT_TRUE(BrvUserSettingsResponse::fromJson(settings).hasGivenConsent);
    QJsonObject withoutConsent = settings;
    withoutConsent.remove(QStringLiteral("hasGivenConsent"));
    EXPECT_THROW(BrvUserSettingsResponse::fromJson(withoutConsent), JsonDecodingError);
    EXPECT_THROW(BrvBooleanResponse::fromJson({{"value", QJsonValue::Null}}), JsonDecodingError);
    // A number is not read as a boolean, and null is not read as false.
    EXPECT_THROW(BrvBooleanResponse::fromJson({{"value", 1}}), JsonDecodingError);
}
