/*
 * Decodes and encodes notification payloads and their envelope straight from JSON objects, without
 * a server. The info's own type string picks one case of BrvUserNotificationInfoResponse. The
 * envelope carries a separate type and wraps the info, so a failure inside the info fails the
 * envelope too. Later tests fix the wire keys of the unread counters and the required flag of the
 * read request.
 */
#include "BrivelAPI/api/NotificationsAPI/BrvReadMessageRequest.h"
#include "BrivelAPI/api/NotificationsAPI/BrvUserNotificationResponse.h"
#include "BrivelAPI/api/UserAPI/BrvUnreadCountResponse.h"

#include "KorUtils/KorUtilsError.h"

#include "tests/support/SharingFixtures.h"

#include <gtest/gtest.h>

using Case = BrvUserNotificationInfoResponse::Case;

namespace {

// Takes the object by value and returns the changed copy, so the fixtures stay untouched;
// inserting an existing key replaces its value.
QJsonObject notificationWith(QJsonObject json, const char* key, const QJsonValue& value)
{
    json.insert(QLatin1String(key), value);
    return json;
}

QJsonObject notificationWithout(QJsonObject json, const char* key)
{
    json.remove(QLatin1String(key));
    return json;
}

// A link info is its type plus the shared study entry, and the same shape serves both the new and
// the deleted case.
QJsonObject linkInfo(const char* type)
{
    return {{"type", type}, {"patientSharedStudy", SharingFixtures::object(SharingFixtures::sharedStudyListEntry)}};
}

QJsonObject messageInfo()
{
    return {{"type", "ChatMessageNew"},
            {"chatMessage", SharingFixtures::object(SharingFixtures::chatMessage)},
            {"patientSharedStudy", SharingFixtures::object(SharingFixtures::sharedStudyListEntry)}};
}

// The envelope's type is always BrivelLinkNew, whatever info it wraps.
QJsonObject notification(const QJsonObject& info)
{
    return {{"id", 1},      {"userNotificationType", "BrivelLinkNew"}, {"createdDate", "2024"}, {"recipient", QJsonObject{{"id", 2}}},
            {"relatedId", 3}, {"title", "T"},                           {"info", info}};
}

} // namespace

TEST(BrvUserNotificationInfoResponseTest, TheInfosOwnTypeChoosesTheCase)
{
    // Each case either names the expected kind or leaves it empty to demand a JsonDecodingError.
    const struct {
        const char* name;
        QJsonObject json;
        std::optional<Case> decodes;   // none: fails
    } cases[] = {
        {"low storage", QJsonObject{{"type", "LowStorage"}, {"usedStorageInKb", 512.5}}, Case::storage},
        {"new link", linkInfo("BrivelLinkNew"), Case::brivelEventNew},
        {"deleted link", linkInfo("BrivelLinkDeleted"), Case::brivelEventDeleted},
        {"new chat message", messageInfo(), Case::message},
        {"unknown members are ignored", notificationWith(linkInfo("BrivelLinkNew"), "extra", 1), Case::brivelEventNew},
        {"the case name instead of the raw value", QJsonObject{{"type", "lowStorage"}, {"usedStorageInKb", 1}}, std::nullopt},
        {"another word", notificationWith(linkInfo("BrivelLinkNew"), "type", "BrivelLinkMoved"), std::nullopt},
        {"an empty type", notificationWith(linkInfo("BrivelLinkNew"), "type", ""), std::nullopt},
        {"a numeric type", notificationWith(linkInfo("BrivelLinkNew"), "type", 0), std::nullopt},
        {"a null type", notificationWith(linkInfo("BrivelLinkNew"), "type", QJsonValue::Null), std::nullopt},
        {"no type", notificationWithout(linkInfo("BrivelLinkNew"), "type"), std::nullopt},
        {"a chat message notice without its message", notificationWithout(messageInfo(), "chatMessage"), std::nullopt},
        {"low storage without its size", QJsonObject{{"type", "LowStorage"}}, std::nullopt},
        {"low storage with a text size", QJsonObject{{"type", "LowStorage"}, {"usedStorageInKb", "1"}}, std::nullopt},
    };
    // Matching is exact on the raw wire value: LowStorage decodes, while the case name lowStorage,
    // an empty string, a number, null or a missing key all fail, as does a payload without its
    // required member or with a size sent as text.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.decodes) {
            const BrvUserNotificationInfoResponse info = BrvUserNotificationInfoResponse::fromJson(c.json);
            EXPECT_EQ(info.kind(), *c.decodes);
            // Decoding the encoded form again must land on the same case.
            EXPECT_EQ(BrvUserNotificationInfoResponse::fromJson(info.toJson()).kind(), *c.decodes);
            // Unknown members are dropped on decode, so the encoded form equals the input without
            // extra.
            EXPECT_EQ(info.toJson(), notificationWithout(c.json, "extra"));
        } else {
            EXPECT_THROW(BrvUserNotificationInfoResponse::fromJson(c.json), JsonDecodingError);
            // The same bad info inside a full envelope makes the envelope fail as well.
            EXPECT_THROW(BrvUserNotificationResponse::fromJson(notification(c.json)), JsonDecodingError);
        }
    }

    const auto storage = BrvUserNotificationInfoResponse::fromJson({{"type", "LowStorage"}, {"usedStorageInKb", 1536.5}});
    // Alternative 1 of the payload variant holds the storage data; 1536.5 has an exact float form,
    // so the comparison is exact.
    EXPECT_EQ(std::get<1>(storage.payload()).usedStorageInKb, 1536.5f);
    EXPECT_EQ(std::get<1>(storage.payload()).type, UserNotificationType::lowStorage);
}

TEST(BrvUserNotificationInfoResponseTest, EncodingWritesThePayloadsOwnTypeWhateverTheCase)
{
    BrvBrivelLinkNotificationResponse deleted =
        BrvBrivelLinkNotificationResponse::fromJson(linkInfo("BrivelLinkDeleted"));
    // The named constructor sets the case but keeps the payload's own type, so the case and the
    // stored type disagree here.
    const BrvUserNotificationInfoResponse wrapped = BrvUserNotificationInfoResponse::brivelEventNew(deleted);
    EXPECT_EQ(wrapped.kind(), Case::brivelEventNew);
    // Encoding writes the type stored in the payload, not one taken from the case.
    EXPECT_EQ(wrapped.toJson().value(QStringLiteral("type")), QStringLiteral("BrivelLinkDeleted"));
    // Decoding picks the case again from that type, so the round trip turns the kind into the
    // deleted one.
    EXPECT_EQ(BrvUserNotificationInfoResponse::fromJson(wrapped.toJson()).kind(), Case::brivelEventDeleted);
}

TEST(BrvUserNotificationResponseTest, NotificationsDecodeByTheirTableAndTheInfoDecides)
{
    const QJsonObject valid = notification(linkInfo("BrivelLinkDeleted"));
    const BrvUserNotificationResponse decoded = BrvUserNotificationResponse::fromJson(valid);
    // The envelope reads its type from its own key, independent of the info it holds.
    EXPECT_EQ(decoded.userNotificationType, UserNotificationType::brivelLinkNew);
    EXPECT_EQ(decoded.info.kind(), Case::brivelEventDeleted);   // not the enclosing kind
    EXPECT_FALSE(decoded.readDate);
    EXPECT_FALSE(decoded.unreadNotificationsCount);
    EXPECT_EQ(decoded.toJson(), valid);   // no readDate and no count written back
    // A null readDate is read as absent and left out again on encoding.
    EXPECT_EQ(BrvUserNotificationResponse::fromJson(notificationWith(valid, "readDate", QJsonValue::Null)).toJson(), valid);
    // The count is optional and is read whenever present.
    EXPECT_EQ(BrvUserNotificationResponse::fromJson(notificationWith(valid, "unreadNotificationsCount", 4)).unreadNotificationsCount, 4);

    // Every one of these keys is required: a missing key and an explicit null both fail.
    for (const char* key : {"title", "info", "recipient", "relatedId", "userNotificationType", "createdDate"}) {
        SCOPED_TRACE(key);
        EXPECT_THROW(BrvUserNotificationResponse::fromJson(notificationWithout(valid, key)), JsonDecodingError);
        EXPECT_THROW(BrvUserNotificationResponse::fromJson(notificationWith(valid, key, QJsonValue::Null)), JsonDecodingError);
    }
    // The envelope type also accepts only the raw wire value, not the case name.
    EXPECT_THROW(BrvUserNotificationResponse::fromJson(notificationWith(valid, "userNotificationType", "lowStorage")), JsonDecodingError);
}

TEST(BrvUnreadCountResponseTest, CountersUseTheirWireKeysAndAllCountForEquality)
{
    const auto counts = BrvUnreadCountResponse::fromJson(
        {{"unreadNotificationsCount", 1}, {"unreadSharedStudiesCount", 2}, {"unreadMessageGroupCount", 3}});
    // Equality compares all three counters, so changing only the last one makes the values differ.
    EXPECT_EQ(counts, (BrvUnreadCountResponse{1, 2, 3}));
    EXPECT_NE(counts, (BrvUnreadCountResponse{1, 2, 4}));
    // Keys that differ from the expected wire names count as missing, so decoding fails.
    EXPECT_THROW(BrvUnreadCountResponse::fromJson({{"unreadUserNotificationCount", 1},
                                                   {"unreadBrivelLinkEventCount", 2},
                                                   {"unreadBrivelLinkMessageGroupCount", 3}}),
                 JsonDecodingError);
}

TEST(BrvReadMessageRequestTest, TheFlagIsRequired)
{
    EXPECT_EQ(BrvReadMessageRequest{true}.toJson(), (QJsonObject{{"read", true}}));
    // An empty object has no read key and fails, since the flag has no default.
    EXPECT_THROW(BrvReadMessageRequest::fromJson({}), JsonDecodingError);
}
