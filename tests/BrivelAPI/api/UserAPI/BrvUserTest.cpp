/*
 * Checks how BrvUser and BrvFeature turn a user reply into typed fields and back into JSON.
 * userJson builds one sample reply that every user test starts from. The first test decodes it,
 * encodes it again and decodes that result to compare the two. The second test changes one key at
 * a time and expects JsonDecodingError for the whole user. The third feeds BrvFeature::fromJson
 * feature names that should fall back to the profile type instead of failing.
 */
#include "BrivelAPI/api/UserAPI/BrvUser.h"

#include "KorUtils/KorUtilsError.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

namespace {

// Builds the shared sample reply. It holds the required fields, a null optional (lastLoginDate),
// an optional left out entirely (suffix) and an extra unknownKey, so one object reaches every
// decoding path the first test checks. Each call parses the text again, so a caller may edit its
// copy freely.
QJsonObject userJson()
{
    return QJsonDocument::fromJson(R"({
        "id": 42, "email": "jane@example.org", "createdDate": "yesterday", "updatedDate": "2024-05-01T08:30:00.123+02:00",
        "lastLoginDate": null, "firstName": "Jane", "emailVerified": true,
        "features": [{"feature": "BrivelCloud", "permissions": ["Read", "Create"]}],
        "role": {"id": 3, "name": "Radiologist"}, "status": "Active",
        "showNotifyPatientsFromDownload": false, "isImportEnabled": true, "isBrivelEnabled": true,
        "workplaces": [{"id": 1, "name": "Main", "isDefault": true}], "unknownKey": [1, 2]
    })")
        .object();
}

} // namespace

TEST(BrvUserTest, AUserReplyDecodesWithTextDatesAbsentOptionalsAndUnknownKeysDropped)
{
    const BrvUser user = BrvUser::fromJson(userJson());
    EXPECT_EQ(user.id, 42);
    // "yesterday" is not a date, yet it is kept as given, so date fields are stored as text and
    // are not parsed or checked.
    EXPECT_EQ(user.createdDate, QStringLiteral("yesterday"));
    EXPECT_EQ(user.updatedDate, QStringLiteral("2024-05-01T08:30:00.123+02:00"));
    // A JSON null and an absent key both end up as std::nullopt: lastLoginDate is null in the
    // sample, and suffix does not appear in it at all.
    EXPECT_EQ(user.lastLoginDate, std::nullopt);
    EXPECT_EQ(user.suffix, std::nullopt);
    EXPECT_EQ(user.status, BrvUserStatus::active);
    EXPECT_EQ(user.role, (BrvUserRole{3, QStringLiteral("Radiologist")}));
    ASSERT_EQ(user.features.size(), 1);
    EXPECT_EQ(user.features[0].feature, BrvFeatureType::brivelCloud);
    EXPECT_EQ(user.features[0].permissions, (QList<BrvFeaturePermissionType>{BrvFeaturePermissionType::read,
                                                                             BrvFeaturePermissionType::create}));
    ASSERT_EQ(user.workplaces.size(), 1);
    EXPECT_EQ(user.workplaces[0].name, QStringLiteral("Main"));

    // Encoding must leave lastLoginDate out rather than write it as null, and unknownKey must not
    // survive the round trip.
    const QJsonObject encoded = user.toJson();
    EXPECT_FALSE(encoded.contains(QStringLiteral("lastLoginDate")));
    EXPECT_FALSE(encoded.contains(QStringLiteral("unknownKey")));
    for (auto it = encoded.begin(); it != encoded.end(); ++it)
        EXPECT_FALSE(it.value().isNull()) << it.key().toStdString();
    // The round trip must give back an equal user, so whatever toJson writes, fromJson has to
    // accept.
    EXPECT_EQ(BrvUser::fromJson(encoded), user);
}

TEST(BrvUserTest, AMissingOrMistypedRequiredFieldFailsTheWholeUser)
{
    // Each case names one key and the value to put there. An undefined value means the key is
    // removed instead, which separates "missing" from "null".
    const struct {
        const char* name;
        const char* key;
        QJsonValue value;   // undefined removes the key
    } cases[] = {
        {"no features", "features", QJsonValue::Undefined},
        {"no workplaces", "workplaces", QJsonValue::Undefined},
        {"no isBrivelEnabled", "isBrivelEnabled", QJsonValue::Undefined},
        {"null createdDate", "createdDate", QJsonValue::Null},
        {"status in lower case", "status", QStringLiteral("blocked")},
        {"id as text", "id", QStringLiteral("42")},
        {"an unknown permission", "features",
         QJsonArray{QJsonObject{{"feature", "Users"}, {"permissions", QJsonArray{"Read", "Write"}}}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh copy for each case, so only one key differs from the valid sample at a time.
        QJsonObject json = userJson();
        if (c.value.isUndefined())
            json.remove(QLatin1String(c.key));
        else
            json.insert(QLatin1String(c.key), c.value);
        // A single bad field fails the whole user, including a permission text ("Write") that is
        // not known. An unknown feature name, by contrast, does not fail (see the last test).
        EXPECT_THROW(BrvUser::fromJson(json), JsonDecodingError);
    }
    // Control case: "Blocked" with this capitalisation decodes, so the lower-case case above
    // failed because of its casing, not because of the value.
    QJsonObject blocked = userJson();
    blocked.insert(QStringLiteral("status"), QStringLiteral("Blocked"));
    EXPECT_EQ(BrvUser::fromJson(blocked).status, BrvUserStatus::blocked);
}

TEST(BrvUserTest, AFeatureNameThatIsMissingOrUnknownReadsAsTheProfile)
{
    const struct {
        const char* name;
        QJsonValue feature;
        BrvFeatureType expected;
    } cases[] = {
        {"exact text with a space", QStringLiteral("My Profile"), BrvFeatureType::profile},
        {"another exact text", QStringLiteral("Bug Reports"), BrvFeatureType::bugReports},
        {"unknown", QStringLiteral("Teleportation"), BrvFeatureType::profile},
        {"capitals differ", QStringLiteral("brivelcloud"), BrvFeatureType::profile},
        {"spaces differ", QStringLiteral("Review  Cases"), BrvFeatureType::profile},
        {"null", QJsonValue::Null, BrvFeatureType::profile},
        {"missing", QJsonValue::Undefined, BrvFeatureType::profile},
        {"a number", 3, BrvFeatureType::profile},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Permissions are always present. The feature key is added unless the case is undefined,
        // so the "missing" case really lacks the key.
        QJsonObject json{{"permissions", QJsonArray{"Read"}}};
        if (!c.feature.isUndefined())
            json.insert(QStringLiteral("feature"), c.feature);
        // An unknown, differently cased, differently spaced, null, missing or numeric feature name
        // does not throw; it becomes profile. Only the exact text, spaces included, selects
        // another type.
        const BrvFeature feature = BrvFeature::fromJson(json);
        EXPECT_EQ(feature.feature, c.expected);
        // Permissions still decode normally whatever the feature value was.
        EXPECT_EQ(feature.permissions, QList<BrvFeaturePermissionType>{BrvFeaturePermissionType::read});
    }
}
