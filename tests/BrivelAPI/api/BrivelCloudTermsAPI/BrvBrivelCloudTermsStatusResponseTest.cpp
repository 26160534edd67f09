/*
 * Tests that the terms status decoder accepts acceptedAt only when it is absent, null, or a
 * whole-second UTC time ending in Z. Fractions, offsets, non-dates and numbers all throw
 * JsonDecodingError, and a string that fails gives a fixed message. Also tests that encoding omits
 * absent optionals and that required keys are enforced. Finally, a terms response must round-trip,
 * and it is rejected without isActive or with a fractional publishedAt.
 */
#include "BrivelAPI/api/BrivelCloudTermsAPI/BrvBrivelCloudTermsStatusResponse.h"

#include "BrivelAPI/api/BrivelCloudTermsAPI/BrvBrivelCloudTermsResponse.h"

#include "KorUtils/KorUtilsError.h"

#include <gtest/gtest.h>

TEST(BrvBrivelCloudTermsStatusResponseTest, OnlyWholeSecondsWithZReadAsAnAcceptanceDate)
{
    // An Undefined acceptedAt means the key is never inserted. Cases with fails set must throw
    // rather than decode.
    const struct {
        const char* name;
        QJsonValue acceptedAt;
        std::optional<QDateTime> expected;
        bool fails;
    } cases[] = {
        {"missing", QJsonValue::Undefined, std::nullopt, false},
        {"null", QJsonValue::Null, std::nullopt, false},
        {"exact form", QStringLiteral("2024-05-01T08:30:00Z"), QDateTime(QDate(2024, 5, 1), QTime(8, 30), Qt::UTC),
         false},
        {"fractional seconds", QStringLiteral("2024-05-01T08:30:00.123Z"), std::nullopt, true},
        {"an offset", QStringLiteral("2024-05-01T10:30:00+02:00"), std::nullopt, true},
        {"not a date", QStringLiteral("yesterday"), std::nullopt, true},
        {"a number", 1714552200, std::nullopt, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QJsonObject json{{"requiresAcceptance", false}, {"requiredVersion", "3"}};
        // The key is inserted only when defined, so the "missing" and "null" cases test different
        // inputs.
        if (!c.acceptedAt.isUndefined())
            json.insert(QStringLiteral("acceptedAt"), c.acceptedAt);
        if (c.fails) {
            try {
                BrvBrivelCloudTermsStatusResponse::fromJson(json);
                ADD_FAILURE() << "decoded";
            } catch (const JsonDecodingError& error) {
                // Only string inputs have their message checked; the number case only has to
                // throw.
                if (c.acceptedAt.isString()) {
                    EXPECT_EQ(QString::fromUtf8(error.what()),
                              QStringLiteral("Cannot decode date string ") + c.acceptedAt.toString());
                }
            }
            continue;
        }
        const BrvBrivelCloudTermsStatusResponse status = BrvBrivelCloudTermsStatusResponse::fromJson(json);
        EXPECT_EQ(status.acceptedAt, c.expected);
        // Neither optional appears in the input, so both decode as nullopt.
        EXPECT_EQ(status.userAcceptedVersion, std::nullopt);
        EXPECT_EQ(status.reason, std::nullopt);
    }
}

TEST(BrvBrivelCloudTermsStatusResponseTest, AbsentOptionalsAreLeftOutAndRequiredKeysEnforced)
{
    const BrvBrivelCloudTermsStatusResponse status = BrvBrivelCloudTermsStatusResponse::fromJson(
        {{"requiresAcceptance", false}, {"requiredVersion", "3"}});
    // Encoding writes only the two required keys when every optional is absent.
    EXPECT_EQ(status.toJson(), (QJsonObject{{"requiresAcceptance", false}, {"requiredVersion", "3"}}));
    // Without requiredVersion, decoding throws.
    EXPECT_THROW(BrvBrivelCloudTermsStatusResponse::fromJson({{"requiresAcceptance", false}}), JsonDecodingError);

    const QJsonObject terms {
        {"version", "3"}, {"publishedAt", "2024-04-01T00:00:00Z"}, {"text", "T"}, {"isActive", true}};
    EXPECT_EQ(BrvBrivelCloudTermsResponse::fromJson(terms).toJson(), terms);
    QJsonObject inactive = terms;
    inactive.remove(QStringLiteral("isActive"));
    // isActive is required, so removing it makes decoding fail.
    EXPECT_THROW(BrvBrivelCloudTermsResponse::fromJson(inactive), JsonDecodingError);
    QJsonObject fractional = terms;
    fractional.insert(QStringLiteral("publishedAt"), QStringLiteral("2024-04-01T00:00:00.5Z"));
    // A fractional publishedAt (.5) is rejected, in the same way as a fractional acceptedAt.
    EXPECT_THROW(BrvBrivelCloudTermsResponse::fromJson(fractional), JsonDecodingError);
}
