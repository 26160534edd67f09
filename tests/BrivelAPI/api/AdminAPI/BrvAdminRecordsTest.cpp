// The wire records of the administrators' families, read and written through their tables of fields.
#include "BrivelAPI/api/AdminAPI/BrvAdminCaseAssignRequest.h"
#include "BrivelAPI/api/AdminAPI/BrvAdminUserListResponse.h"
#include "BrivelAPI/api/AdminAPI/BrvAdminUserLocationResponse.h"
#include "BrivelAPI/api/AdminAPI/BrvBugReportListResponse.h"
#include "BrivelAPI/api/AdminAPI/BrvChangeReviewStateRequest.h"
#include "BrivelAPI/api/AdminAPI/BrvCreateRestrictedCountryRequest.h"
#include "BrivelAPI/api/AdminAPI/BrvRestrictedCountry.h"
#include "BrivelAPI/api/AdminAPI/BrvUpdateRoleRequest.h"
#include "BrivelAPI/api/AdminAPI/BrvUserLocationFilter.h"

#include "tests/support/WireRecordCheck.h"

#include <QSet>

#include <gtest/gtest.h>

namespace {

// A device with the optional country and lat members. The location and bug-report records reuse it
// as a nested object.
const QByteArray device = R"({"id": 1, "deviceId": "d-1", "model": "Box", "systemName": "Linux", "type": "desktop",
    "systemVersion": "12", "country": "BE", "lat": 50.5})";

} // namespace

// Each row gives the record name, its round-trip function, a full sample and the keys the sample's
// record cannot do without. The location record's list is empty, and it decodes from {} in the
// next test.
TEST(BrvAdminRecordsTest, EveryRecordReadsAndWritesItsKeysAndRefusesWhatItCannotHold)
{
    const WireRecordCase records[] = {
        {"BrvAdminUserListResponse", wireRoundTrip<BrvAdminUserListResponse>,
         R"({"id": 7, "email": "a@example.invalid", "createdDate": "2024-01-01T00:00:00.5Z", "updatedDate": "u",
             "emailVerified": true, "avatarId": "av", "roleName": "Admin", "suffix": "Jr", "title": "Dr",
             "lastName": "Lee", "middleName": "M", "firstName": "Ann", "status": "Blocked"})",
         {"id", "createdDate", "updatedDate", "emailVerified", "roleName", "status"}},
        {"BrvAdminUserLocationResponse", wireRoundTrip<BrvAdminUserLocationResponse>,
         R"({"device": )" + device + R"(, "name": "Ann Lee", "email": "a@example.invalid"})", {}},
        {"BrvUpdateRoleRequest", wireRoundTrip<BrvUpdateRoleRequest>, R"({"roleId": 3})", {"roleId"}},
        {"BrvUserLocationFilter", wireRoundTrip<BrvUserLocationFilter>, R"({"LastHalfAnHour": false})",
         {"LastHalfAnHour"}},
        {"BrvRestrictedCountry", wireRoundTrip<BrvRestrictedCountry>, R"({"id": 2, "iso2Code": "KP", "name": "N"})",
         {"id", "iso2Code", "name"}},
        {"BrvCreateRestrictedCountryRequest", wireRoundTrip<BrvCreateRestrictedCountryRequest>,
         R"({"iso2Code": "KP", "name": " N "})", {"iso2Code", "name"}},
        {"BrvBugReportListResponse", wireRoundTrip<BrvBugReportListResponse>,
         R"({"id": 12, "didHappenDuringOpening": true, "didHappenDuringImport": false,
             "createdDate": "2024-01-01T00:00:00+02:00", "attachmentCount": 0, "updatedDate": "u",
             "isReproducable": true, "resolved": false, "description": "It broke", "device": )"
             + device + "}",
         {"id", "didHappenDuringOpening", "didHappenDuringImport", "createdDate", "attachmentCount", "updatedDate",
          "isReproducable", "resolved", "description", "device"}},
        {"BrvChangeReviewStateRequest", wireRoundTrip<BrvChangeReviewStateRequest>, R"({"reviewStatus": "None"})",
         {"reviewStatus"}},
        {"BrvAdminCaseAssignRequest", wireRoundTrip<BrvAdminCaseAssignRequest>, R"({"userId": 42})", {"userId"}},
    };
    for (const WireRecordCase& record : records)
        checkWireRecord(record);
}

TEST(BrvAdminRecordsTest, ANestedRecordOrStatusThatDoesNotDecodeFailsTheRow)
{
    // A nested device missing its required members fails the whole location row. An empty object
    // decodes to a default record, because none of its members is required.
    const QJsonObject location = jsonObject(R"({"device": {"id": 1}})");
    EXPECT_THROW(BrvAdminUserLocationResponse::fromJson(location), JsonDecodingError);
    EXPECT_EQ(BrvAdminUserLocationResponse::fromJson(jsonObject("{}")), BrvAdminUserLocationResponse());

    // Every other member is valid, so the only cause of the failure is the corrected spelling,
    // which leaves the required key absent.
    QJsonObject report = jsonObject(R"({"id": 12, "didHappenDuringOpening": true, "didHappenDuringImport": false,
        "createdDate": "c", "attachmentCount": 0, "updatedDate": "u", "isReproducible": true, "resolved": false,
        "description": "d"})");
    report.insert(QStringLiteral("device"), jsonObject(device));
    EXPECT_THROW(BrvBugReportListResponse::fromJson(report), JsonDecodingError);   // the key is "isReproducable"

    // Status matching is exact: lowercase "active", the unknown "Removed" and an empty string all
    // throw.
    for (const char* status : {"active", "Removed", ""}) {
        SCOPED_TRACE(status);
        QJsonObject user = jsonObject(R"({"id": 7, "createdDate": "c", "updatedDate": "u", "emailVerified": true,
            "roleName": "r"})");
        user.insert(QStringLiteral("status"), QString::fromLatin1(status));
        EXPECT_THROW(BrvAdminUserListResponse::fromJson(user), JsonDecodingError);
    }
}

// Equality compares id, code and name, so a rename with the same id is a different value. qHash
// agrees with equality, so the set holds country once and renamed once, size 2.
TEST(BrvAdminRecordsTest, RestrictedCountriesAreEqualByAllThreeFieldsAndHashAlike)
{
    const BrvRestrictedCountry country{2, QStringLiteral("KP"), QStringLiteral("North")};
    const BrvRestrictedCountry renamed{2, QStringLiteral("KP"), QStringLiteral("Other")};
    EXPECT_EQ(country, (BrvRestrictedCountry{2, QStringLiteral("KP"), QStringLiteral("North")}));
    EXPECT_NE(country, renamed);
    EXPECT_EQ(country.id, renamed.id);
    EXPECT_EQ(qHash(country), qHash(BrvRestrictedCountry(country)));
    EXPECT_EQ((QSet<BrvRestrictedCountry>{country, renamed, country}).size(), 2);
}
