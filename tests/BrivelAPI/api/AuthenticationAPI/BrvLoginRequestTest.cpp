/*
 * Tests how a login request becomes JSON, both with and without a push identifier, and that
 * decoding that JSON gives back an equal request. Also tests that a login response decodes only
 * when it has a text bearer and a whole-number userId; any other shape throws JsonDecodingError.
 */
#include "BrivelAPI/api/AuthenticationAPI/BrvLoginRequest.h"

#include "BrivelAPI/api/AuthenticationAPI/BrvLoginResponse.h"

#include "KorUtils/KorUtilsError.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

namespace {

// Returns a sorted copy of the object's keys, so the key set can be compared with one list written
// in alphabetical order.
QStringList keysOf(const QJsonObject& json)
{
    QStringList keys = json.keys();
    keys.sort();
    return keys;
}

} // namespace

TEST(BrvLoginRequestTest, ThePushIdentifierIsLeftOutAtBothLevelsWhenThereIsNone)
{
    const BrvLoginRequest request(QStringLiteral("jane@example.org"), QStringLiteral("secret"),
                                  QStringLiteral("device-1"), QStringLiteral("macOS"), std::nullopt,
                                  QStringLiteral("2.3.4"));
    const QJsonObject json = request.toJson();
    // With no push identifier, the top level has exactly these five keys, and none of them is
    // pushNotificationId.
    EXPECT_EQ(keysOf(json), (QStringList{"device", "deviceId", "deviceType", "login", "password"}));
    const QJsonObject device = json.value(QStringLiteral("device")).toObject();
    EXPECT_FALSE(device.contains(QStringLiteral("pushNotificationId")));
    EXPECT_EQ(device.value(QStringLiteral("deviceId")).toString(), QStringLiteral("device-1"));
    EXPECT_EQ(device.value(QStringLiteral("clientVersion")).toString(), QStringLiteral("2.3.4"));
    EXPECT_EQ(json.value(QStringLiteral("deviceType")).toString(), QStringLiteral("macOS"));
    // Decoding the encoded JSON gives a request equal to the original, even though the push
    // identifier is absent from both levels.
    EXPECT_EQ(BrvLoginRequest::fromJson(json), request);
}

TEST(BrvLoginRequestTest, APushIdentifierIsSentAtBothLevels)
{
    const BrvLoginRequest request(QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("device-2"),
                                  QStringLiteral("macOS"), QStringLiteral("push-1"), QStringLiteral("1.0.0"));
    const QJsonObject json = request.toJson();
    EXPECT_EQ(json.value(QStringLiteral("pushNotificationId")).toString(), QStringLiteral("push-1"));
    EXPECT_EQ(json.value(QStringLiteral("device")).toObject().value(QStringLiteral("pushNotificationId")).toString(),
              QStringLiteral("push-1"));
}

TEST(BrvLoginRequestTest, TheReplyNeedsATextBearerAndANumericUserId)
{
    // Keys the response does not use, such as role here, are ignored.
    EXPECT_EQ(BrvLoginResponse::fromJson({{"bearer", "Bearer x.y"}, {"userId", 42}, {"role", "Admin"}}),
              (BrvLoginResponse{QStringLiteral("Bearer x.y"), 42}));
    // Each object breaks one rule: bearer missing, userId missing, userId given as text, bearer
    // null, or userId not a whole number (4.5).
    const QJsonObject invalid[] = {
        {{"userId", 42}},
        {{"bearer", "t"}},
        {{"bearer", "t"}, {"userId", "42"}},
        {{"bearer", QJsonValue::Null}, {"userId", 42}},
        {{"bearer", "t"}, {"userId", 4.5}},
    };
    for (const QJsonObject& json : invalid)
        EXPECT_THROW(BrvLoginResponse::fromJson(json), JsonDecodingError) << QJsonDocument(json).toJson().toStdString();
}
