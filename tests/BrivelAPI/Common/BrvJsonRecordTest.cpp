// The one coder of wire records, through records declared as tables of their fields.
#include "BrivelAPI/Common/BrvJsonRecord.h"

#include "BrivelAPI/api/BrivelCloudUsageAPI/BrvCloudUsageResponse.h"
#include "BrivelAPI/api/UserAPI/BrvUnreadCountResponse.h"
#include "BrivelAPI/api/UserAPI/BrvUser.h"
#include "BrivelAPI/api/UserAPI/BrvUserWorkplace.h"
#include "BrivelAPI/api/UserDevicesAPI/BrvUserDevice.h"

#include "KorUtils/KorUtilsError.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

namespace {

// A parse error is reported and an empty object returned, so the test goes on and fails at the
// decode that follows.
QJsonObject object(const QByteArray& json)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << json.constData();
    return document.object();
}

// All eleven keys are set. The city is non-ASCII, so the text round trip is checked beyond plain
// ASCII.
const QByteArray fullDevice = R"({"id": 7, "deviceId": "d-1", "model": "Box", "systemName": "Linux", "type": "desktop",
    "systemVersion": "12", "pushNotificationId": "p", "country": "BE", "city": "Liège", "lat": 50.6, "lon": 5.57})";

// Both storage values exceed the 32-bit range, and the used value exceeds the allowance. The date
// is written to the second, in Z form.
const QByteArray usage = R"({"requestCount": 3, "allowedStorageKb": 5000000000, "usedStorageKb": 6000000000,
    "allowedEgressKb": 10, "usedEgressKb": 11, "egressResetsAtUtc": "2024-06-01T00:00:00Z"})";

// The JSON with one key set to a value (or, with an undefined value, left out).
QJsonObject with(const QByteArray& json, const char* key, const QJsonValue& value)
{
    // Parses afresh on each call, so the shared constants are never changed.
    QJsonObject changed = object(json);
    if (value.isUndefined())
        changed.remove(QLatin1String(key));
    else
        changed.insert(QLatin1String(key), value);
    return changed;
}

} // namespace

TEST(BrvJsonRecordTest, EveryKeyOfTheTableIsReadAndWrittenBack)
{
    const BrvUserDevice device = BrvUserDevice::fromJson(object(fullDevice));
    EXPECT_EQ(device.id, 7);
    EXPECT_EQ(device.deviceId, QStringLiteral("d-1"));
    EXPECT_EQ(device.model, QStringLiteral("Box"));
    EXPECT_EQ(device.systemName, QStringLiteral("Linux"));
    EXPECT_EQ(device.type, QStringLiteral("desktop"));
    EXPECT_EQ(device.systemVersion, QStringLiteral("12"));
    EXPECT_EQ(device.pushNotificationId, QStringLiteral("p"));
    EXPECT_EQ(device.country, QStringLiteral("BE"));
    EXPECT_EQ(device.city, QStringLiteral("Liège"));
    EXPECT_EQ(device.lat, 50.6);
    EXPECT_EQ(device.lon, 5.57);
    // Writing back gives exactly the object that was read: no key is added, renamed or dropped.
    EXPECT_EQ(device.toJson(), object(fullDevice));

    // Keys that differ from the field names are the table's, both ways.
    const QJsonObject counts = object(R"({"unreadNotificationsCount": 1, "unreadSharedStudiesCount": 2,
                                          "unreadMessageGroupCount": 3})");
    const BrvUnreadCountResponse unread = BrvUnreadCountResponse::fromJson(counts);
    // The table maps each JSON key to its field in order, so 1, 2 and 3 land in the three counts
    // as listed.
    EXPECT_EQ(unread, (BrvUnreadCountResponse{1, 2, 3}));
    EXPECT_EQ(unread.toJson(), counts);
}

TEST(BrvJsonRecordTest, AbsentOptionalsReadFromMissingKeysOrNullAndWriteNoKey)
{
    for (const QJsonValue& absent : {QJsonValue(QJsonValue::Undefined), QJsonValue(QJsonValue::Null)}) {
        SCOPED_TRACE(absent.isNull() ? "null" : "missing");
        QJsonObject json = object(fullDevice);
        for (const char* key : {"pushNotificationId", "country", "city", "lat", "lon"})
            json = with(QJsonDocument(json).toJson(), key, absent);
        const BrvUserDevice device = BrvUserDevice::fromJson(json);
        EXPECT_FALSE(device.pushNotificationId || device.country || device.city || device.lat || device.lon);
        // QJsonObject keeps its keys sorted, so the expected list is in alphabetical order.
        EXPECT_EQ(device.toJson().keys(),
                  (QStringList{"deviceId", "id", "model", "systemName", "systemVersion", "type"}));
    }
    // A record made by its initialiser writes its six required keys only.
    const BrvUserDevice made(1, QStringLiteral("d"), QStringLiteral("m"), QStringLiteral("s"), QStringLiteral("t"),
                             QStringLiteral("v"));
    EXPECT_EQ(made.toJson().size(), 6);
    // Unknown keys are ignored.
    EXPECT_NO_THROW(BrvUserDevice::fromJson(with(fullDevice, "extra", QStringLiteral("x"))));
}

TEST(BrvJsonRecordTest, MissingRequiredKeysAndValuesOfAnotherTypeFailTheWholeRecord)
{
    // Each row names the base JSON, the key to change, the value to put there (undefined removes
    // the key) and the decoder that must refuse the result.
    const struct {
        const char* name;
        QByteArray json;
        const char* key;
        QJsonValue value;
        std::function<void(const QJsonObject&)> decode;
    } cases[] = {
        {"missing required text", fullDevice, "model", QJsonValue::Undefined, BrvUserDevice::fromJson},
        {"null required text", fullDevice, "model", QJsonValue::Null, BrvUserDevice::fromJson},
        {"number for a text", fullDevice, "deviceId", 12, BrvUserDevice::fromJson},
        {"text for an optional number", fullDevice, "lat", QStringLiteral("50.6"), BrvUserDevice::fromJson},
        {"fraction for an integer", usage, "usedStorageKb", 12.5, BrvCloudUsageResponse::fromJson},
        {"text for an integer", usage, "requestCount", QStringLiteral("3"), BrvCloudUsageResponse::fromJson},
        {"missing integer", usage, "usedEgressKb", QJsonValue::Undefined, BrvCloudUsageResponse::fromJson},
        {"date with milliseconds", usage, "egressResetsAtUtc", QStringLiteral("2024-06-01T00:00:00.000Z"),
         BrvCloudUsageResponse::fromJson},
        {"date with an offset", usage, "egressResetsAtUtc", QStringLiteral("2024-06-01T00:00:00+01:00"),
         BrvCloudUsageResponse::fromJson},
        {"number for a date", usage, "egressResetsAtUtc", 1717200000, BrvCloudUsageResponse::fromJson},
        {"text for a boolean", R"({"isDefault": true})", "isDefault", QStringLiteral("true"),
         BrvUserWorkplace::fromJson},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Every row must throw JsonDecodingError; no row may produce a partly filled record.
        EXPECT_THROW(c.decode(with(c.json, c.key, c.value)), JsonDecodingError);
    }
    // The date's text is named in the error.
    try {
        BrvCloudUsageResponse::fromJson(with(usage, "egressResetsAtUtc", QStringLiteral("June")));
        ADD_FAILURE() << "a bad date was read";
    } catch (const JsonDecodingError& error) {
        EXPECT_STREQ(error.what(), "Cannot decode date string June");
    }
}

TEST(BrvJsonRecordTest, DatesFollowTheirFieldsRule)
{
    const BrvCloudUsageResponse read = BrvCloudUsageResponse::fromJson(object(usage));
    ASSERT_TRUE(read.egressResetsAtUtc);
    EXPECT_EQ(*read.egressResetsAtUtc, QDateTime(QDate(2024, 6, 1), QTime(0, 0), Qt::UTC));
    // 6,000,000,000 does not fit 32 bits, so the field must be read as 64 bits; it is kept above
    // the allowance, as sent.
    EXPECT_EQ(read.usedStorageKb, 6000000000);   // 64 bits wide, used above the allowance as sent
    EXPECT_EQ(read.toJson(), object(usage));

    // A local record declared only through jsonFields: at takes the millisecondsUtc rule, and seen
    // takes the default date rule.
    struct Stamp {
        QDateTime at;
        std::optional<QDateTime> seen;
        static auto jsonFields()
        {
            return std::tuple{BrvJsonField("at", &Stamp::at, BrvDateRule::millisecondsUtc),
                              BrvJsonField("seen", &Stamp::seen)};
        }
    };
    const QJsonObject json = object(R"({"at": "2024-05-01T08:30:00.250Z"})");
    const Stamp stamp = BrvJsonRecord::decode<Stamp>(json);
    // ".250Z" is read as 250 milliseconds in UTC.
    EXPECT_EQ(stamp.at, QDateTime(QDate(2024, 5, 1), QTime(8, 30, 0, 250), Qt::UTC));
    EXPECT_FALSE(stamp.seen);
    // Encoding writes the millisecond form back, and leaves out the absent seen.
    EXPECT_EQ(BrvJsonRecord::encode(stamp), json);
    // The millisecondsUtc rule needs the fraction, so a date written to the second is refused. The
    // default rule refuses milliseconds, as the usage rows show.
    EXPECT_THROW(BrvJsonRecord::decode<Stamp>(object(R"({"at": "2024-05-01T08:30:00Z"})")), JsonDecodingError);
}

TEST(BrvJsonRecordTest, NestedRecordsListsAndEnumerationsGoThroughTheirOwnForms)
{
    const QJsonObject user = object(R"({
        "id": 42, "createdDate": "c", "updatedDate": "u", "emailVerified": true,
        "features": [{"feature": "Users", "permissions": ["Update", "Read"]}],
        "role": {"id": 1, "name": "r"}, "status": "Blocked", "showNotifyPatientsFromDownload": false,
        "isImportEnabled": true, "isBrivelEnabled": false,
        "workplaces": [{"id": 3, "name": "Clinic", "isDefault": true}], "countryName": "Belgium"})");
    const BrvUser decoded = BrvUser::fromJson(user);
    // The text "Blocked" is read as BrvUserStatus::blocked.
    EXPECT_EQ(decoded.status, BrvUserStatus::blocked);
    ASSERT_EQ(decoded.workplaces.size(), 1);
    EXPECT_EQ(decoded.workplaces[0].name, QStringLiteral("Clinic"));
    // The JSON has no email key, so the optional stays empty.
    EXPECT_FALSE(decoded.email);
    EXPECT_EQ(decoded.toJson(), user);

    // Enumeration texts must match case exactly, so "blocked" in lower case is refused.
    EXPECT_THROW(BrvUser::fromJson(with(QJsonDocument(user).toJson(), "status", QStringLiteral("blocked"))),
                 JsonDecodingError);
    // An object where a list of workplaces is expected fails the whole user.
    EXPECT_THROW(BrvUser::fromJson(with(QJsonDocument(user).toJson(), "workplaces", QJsonObject())),
                 JsonDecodingError);
}
