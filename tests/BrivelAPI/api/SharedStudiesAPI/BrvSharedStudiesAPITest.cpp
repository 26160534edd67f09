/*
 * Tests the shared-study client's list, create and delete calls against a scripted server, then
 * the decoding rules of a share record and how the share request encodes. BrvSharedStudiesAPI is
 * called through static members, so the fixture holds no client. The share fixture is the
 * baseline; the helpers copy it with one key changed, at the top level or inside study, and each
 * case says whether that copy still decodes.
 */
#include "BrivelAPI/api/SharedStudiesAPI/BrvSharedStudiesAPI.h"

#include "BrivelAPI/Common/BrvErrors.h"
#include "BrivelAPI/api/SharedStudiesAPI/BrvShareStudyRequest.h"

#include "KorUtils/KorUtilsError.h"

#include "tests/support/AwaitTask.h"
#include "tests/support/CloudEndpointTest.h"
#include "tests/support/SharingFixtures.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

namespace {

const auto* const brvSharedStudiesAPITestEnvironment = ::testing::AddGlobalTestEnvironment(new CloudTestEnvironment);

// The fixture has a null deletedBy and leaves out institutionName, deletedById, deletedDate and
// the study's patientBirthDate, so later checks can see that absent keys stay absent.
const QByteArray share = R"({"id": 42, "email": "x@example.org", "createdBy": "Dr. A",
    "createdDate": "2024-01-02T03:04:05Z", "updatedDate": "2024-01-02T03:04:06Z", "hasExpired": false,
    "expireDate": "2024-02-02T00:00:00Z", "deletedBy": null,
    "study": {"studyInstanceUid": "1.2.3", "numberOfSeries": 2, "numberOfImages": 30,
              "studyDate": "2023-12-31T00:00:00Z"}})";

// Both helpers work on a copy and return it; withStudy takes the nested study out, changes it and
// stores it back, since toObject yields a copy that cannot be edited in place.
QJsonObject with(QJsonObject json, const char* key, const QJsonValue& value)
{
    json.insert(QLatin1String(key), value);
    return json;
}

QJsonObject withStudy(QJsonObject json, const char* key, const QJsonValue& value)
{
    QJsonObject inner = json.value(QStringLiteral("study")).toObject();
    inner.insert(QLatin1String(key), value);
    json.insert(QStringLiteral("study"), inner);
    return json;
}

// The calls are static, so the fixture holds nothing per test.
class BrvSharedStudiesAPITest : public CloudEndpointTest {};

} // namespace

TEST_F(BrvSharedStudiesAPITest, EachCallSendsItsMethodPathAndParameters)
{
    // An absent uid leaves the query out entirely, while an empty uid still writes the key with no
    // value. Reserved characters are percent-encoded, so space becomes %20, & becomes %26 and =
    // becomes %3D, while the dots stay as they are.
    const struct {
        const char* name;
        std::optional<QString> uid;
        QByteArray target;
    } lists[] = {
        {"all shares", std::nullopt, "/cloud/api/shared-studies"},
        {"of one study", QStringLiteral("1.2.840.5"), "/cloud/api/shared-studies?studyInstanceUID=1.2.840.5"},
        {"of an empty uid", QString(), "/cloud/api/shared-studies?studyInstanceUID="},
        {"of a uid that needs escaping", QStringLiteral("1 2&x=y"), "/cloud/api/shared-studies?studyInstanceUID=1%202%26x%3Dy"},
    };
    for (const auto& c : lists) {
        SCOPED_TRACE(c.name);
        server().enqueue(ScriptedReply::json(200, "[]"));
        EXPECT_TRUE(awaitTask(BrvSharedStudiesAPI::list(c.uid)).isEmpty());
        EXPECT_EQ(requests().last().method, "GET");
        EXPECT_EQ(requests().last().target, c.target);
        EXPECT_TRUE(requests().last().body.isEmpty());
    }

    // A 204 with an empty text body is accepted, so create does not decode its reply.
    server().enqueue(ScriptedReply::typed(204, "text/plain", ""));
    // The first argument is the study uid and the second the email; the null uid is sent as an
    // empty string and the spaces around the email are kept.
    awaitTask(BrvSharedStudiesAPI::create(QString(), QStringLiteral(" a@b ")));
    RecordedRequest sent = requests().last();
    EXPECT_EQ(sent.method, "POST");
    EXPECT_EQ(sent.target, "/cloud/api/shared-studies");
    EXPECT_EQ(QJsonDocument::fromJson(sent.body).object(),
              (QJsonObject{{"email", " a@b "}, {"studyInstanceUID", ""}}));

    server().enqueue(ScriptedReply::json(200, "{}"));
    awaitTask(BrvSharedStudiesAPI::deleteSharedStudy(42));
    sent = requests().last();
    EXPECT_EQ(sent.method, "DELETE");
    EXPECT_EQ(sent.target, "/cloud/api/shared-studies/42");
    // The DELETE still sends an empty JSON object with a JSON content type.
    EXPECT_EQ(sent.body, "{}");
    EXPECT_EQ(sent.header("Content-Type"), "application/json");
    for (const RecordedRequest& request : requests()) {
        EXPECT_EQ(request.header("Accept"), "application/json");
        EXPECT_EQ(request.header("Authorization"), "endpoint-token");
    }
}

TEST_F(BrvSharedStudiesAPITest, OneShareThatDoesNotDecodeFailsTheWholeList)
{
    const QJsonObject good = SharingFixtures::object(share);
    ASSERT_FALSE(good.isEmpty());
    QJsonObject fractional = good;
    // Only the fractional seconds set this entry apart from the good one.
    fractional.insert(QStringLiteral("expireDate"), QStringLiteral("2024-02-02T00:00:00.5Z"));
    server().enqueue(ScriptedReply::json(200, QJsonDocument(QJsonArray{good, fractional}).toJson()));
    // That single entry rejects the whole list as a BrvUnknownError.
    EXPECT_THROW(awaitTask(BrvSharedStudiesAPI::list(std::nullopt)), BrvUnknownError);

    // Two identical entries both come back, so the list keeps duplicates.
    server().enqueue(ScriptedReply::json(200, QJsonDocument(QJsonArray{good, good}).toJson()));
    const QList<BrvSharedStudyResponse> shares = awaitTask(BrvSharedStudiesAPI::list(std::nullopt));
    ASSERT_EQ(shares.size(), 2);
    // A date ending in Z is read as UTC.
    EXPECT_EQ(shares[0].expireDate, QDateTime(QDate(2024, 2, 2), QTime(0, 0), Qt::UTC));
    EXPECT_FALSE(shares[0].deletedBy);

    server().enqueue(ScriptedReply::json(401, "{}"));
    // A 401 maps to BrvHttpError, and afterwards the stored token is expected to be empty.
    EXPECT_THROW(awaitTask(BrvSharedStudiesAPI::create(QStringLiteral("1"), QStringLiteral("e"))), BrvHttpError);
    EXPECT_FALSE(NetworkSettings::token());
}

TEST(BrvSharedStudyResponseTest, DatesFollowTheWholeSecondRuleAndOtherKeysTheirTypes)
{
    const QJsonObject good = SharingFixtures::object(share);
    ASSERT_FALSE(good.isEmpty());
    // Dates must be whole seconds ending in Z, so a numeric offset or a bare date fails.
    // hasExpired must be a JSON boolean and study a non-null object, while deletedById and
    // studyDate may be null. Inside study the uid key is spelled studyInstanceUid, unlike
    // studyInstanceUID in requests.
    const struct {
        const char* name;
        QJsonObject json;
        bool decodes;
    } cases[] = {
        {"as sent", good, true},
        {"expiry with a numeric offset", with(good, "expireDate", QStringLiteral("2024-02-02T00:00:00+00:00")), false},
        {"expiry without a time", with(good, "expireDate", QStringLiteral("2024-02-02")), false},
        {"expired as a number", with(good, "hasExpired", 0), false},
        {"expired as text", with(good, "hasExpired", QStringLiteral("false")), false},
        {"no study", with(good, "study", QJsonValue::Null), false},
        {"deleted by id null", with(good, "deletedById", QJsonValue::Null), true},
        {"study without a birth date or study date", withStudy(good, "studyDate", QJsonValue::Null), true},
        {"birth date as a DICOM date", withStudy(good, "patientBirthDate", QStringLiteral("19800101")), false},
        {"study uid spelled as in requests", [&] {
             QJsonObject json = good;
             QJsonObject inner = json.value(QStringLiteral("study")).toObject();
             // take removes the old key and returns its value, so only the request spelling is
             // left.
             inner.insert(QStringLiteral("studyInstanceUID"), inner.take(QStringLiteral("studyInstanceUid")));
             json.insert(QStringLiteral("study"), inner);
             return json;
         }(), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.decodes)
            EXPECT_NO_THROW(BrvSharedStudyResponse::fromJson(c.json));
        else
            EXPECT_THROW(BrvSharedStudyResponse::fromJson(c.json), JsonDecodingError);
    }

    const BrvSharedStudyResponse decoded = BrvSharedStudyResponse::fromJson(good);
    const QJsonObject encoded = decoded.toJson();
    // Absent optional fields are left out on encoding rather than written as null, and the
    // deletedBy that arrived as null is left out too.
    for (const char* absent : {"institutionName", "deletedById", "deletedBy", "deletedDate"})
        EXPECT_FALSE(encoded.contains(QLatin1String(absent))) << absent;
    // The creation date is written back in the same whole-second Z form it was read in.
    EXPECT_EQ(encoded.value(QStringLiteral("createdDate")), QStringLiteral("2024-01-02T03:04:05Z"));
    EXPECT_FALSE(encoded.value(QStringLiteral("study")).toObject().contains(QStringLiteral("patientBirthDate")));
    // Encoding and then decoding again yields an equal record.
    EXPECT_EQ(BrvSharedStudyResponse::fromJson(encoded), decoded);

    BrvSharedStudyResponse other = decoded;
    other.study.numberOfImages = 31;
    // Equality covers nested study fields, and an equal id alone does not make two records equal.
    EXPECT_NE(other, decoded);
    EXPECT_EQ(other.id, decoded.id);
    // The hash changes with the nested field as well.
    EXPECT_NE(qHash(other), qHash(decoded));
    other = decoded;
    other.institutionName = QString();
    EXPECT_NE(qHash(other), qHash(decoded));   // an empty name is not an absent one
}

TEST(BrvShareStudyRequestTest, BothKeysAreAlwaysWritten)
{
    // Even a default request writes both keys, each as an empty string.
    EXPECT_EQ(BrvShareStudyRequest{}.toJson(), (QJsonObject{{"email", ""}, {"studyInstanceUID", ""}}));
}
