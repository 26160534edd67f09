// The administrators' endpoint families against the loopback cloud: what each sends, and how replies end.
#include "BrivelAPI/api/AdminAPI/BrvAPI.h"

#include "BrivelAPI/Common/BrivelAPI.h"
#include "BrivelAPI/Common/BrvErrors.h"
#include "BrivelAPI/Common/NetworkSettings.h"

#include "tests/support/AwaitTask.h"
#include "tests/support/CloudTestEnvironment.h"
#include "tests/support/EndpointCallCheck.h"
#include "tests/support/ExpectThrows.h"

#include <gtest/gtest.h>

#include <functional>

using namespace BrvAPI::Admin;
using Kind = BrvHttpClientError::Kind;

namespace {

// Registers the shared loopback cloud for this test binary before any test runs.
const auto* const brvAPIAdminTestEnvironment = ::testing::AddGlobalTestEnvironment(new CloudTestEnvironment);

// A user row as the list endpoints return it. The key roleName is required, so renaming it makes
// the row, and with it the whole page, fail to decode.
const QByteArray userRow = R"({"id": 7, "createdDate": "c", "updatedDate": "u", "emailVerified": true,
    "roleName": "Reviewer", "status": "Active"})";
// A full user with role id 3, status Blocked, import enabled and the cloud flag off. The reply
// test reads these values back.
const QByteArray user = R"({"id": 7, "createdDate": "c", "updatedDate": "u", "emailVerified": true, "features": [],
    "role": {"id": 3, "name": "Reviewer"}, "status": "Blocked", "showNotifyPatientsFromDownload": false,
    "isImportEnabled": true, "isBrivelEnabled": false, "workplaces": []})";
const QByteArray country = R"({"id": 2, "iso2Code": "KP", "name": "N"})";
// WaitingForReview is the raw review-status value; an unknown spelling makes the page fail.
const QByteArray caseRow = R"({"id": 7, "categories": [], "createdDate": "c", "updatedDate": "u",
    "reviewStatus": "WaitingForReview", "isFavourite": false})";
// The wire key is spelled isReproducable. The other spelling leaves that member missing and the
// report fails to decode.
const QByteArray report = R"({"id": 12, "didHappenDuringOpening": true, "didHappenDuringImport": false,
    "createdDate": "c", "attachmentCount": 0, "updatedDate": "u", "isReproducable": true, "resolved": false,
    "description": "d", "device": {"id": 1, "deviceId": "d-1", "model": "Box", "systemName": "Linux",
    "type": "desktop", "systemVersion": "12"}})";

// Each test stores token-a, clears any handler another test left on the shared server, and records
// how many requests the server has already seen.
class BrvAPIAdminTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        NetworkSettings::setToken(QStringLiteral("token-a"));
        server().setHandler({});
        first = server().requests().size();
    }

    static ApiTestServer& server() { return CloudTestEnvironment::server(); }
    // mid(first) drops the requests recorded before this test began.
    QList<RecordedRequest> requests() const { return server().requests().mid(first); }

    qsizetype first = 0;
};

} // namespace

// The filter sets only take and read. The other query parameters (Id/ASC sorting, isAnd=false,
// skip=0) come from its defaults, and all parameters appear in alphabetical order.
TEST_F(BrvAPIAdminTest, EveryOperationSendsItsMethodPathAndParameters)
{
    BrvSearchFilterRequest filter;
    filter.take = 5;
    filter.read = true;
    // Negative ids are sent unchanged. A country code is trimmed and upper-cased, so " kp\n" and
    // "\tkP " both become KP, while the name keeps its spaces. A code containing /, ? or # is
    // percent-encoded into a single path segment. Review statuses go out as raw values, None
    // included. POSTs and DELETEs without a payload send "{}".
    const EndpointCall operations[] = {
        {"GET", "/cloud/api/admin/users?Sorting.fieldName=Id&Sorting.orderBy=ASC&isAnd=false&read=true&skip=0&take=5",
         "", pageOf(userRow), [&] { return dropped(Users::list(filter)); }},
        {"GET", "/cloud/api/admin/users/locations?LastHalfAnHour=true", "", pageOf("{}"),
         [] { return dropped(Users::locations(true)); }},
        {"GET", "/cloud/api/admin/users/locations?LastHalfAnHour=false", "", pageOf(R"({"device": null})"),
         [] { return dropped(Users::locations(false)); }},
        {"GET", "/cloud/api/admin/users/reviewers", "", pageOf(userRow), [] { return dropped(Users::reviewers()); }},
        {"GET", "/cloud/api/admin/users/7", "", user, [] { return dropped(Users::get(7)); }},
        {"GET", "/cloud/api/admin/users/roles", "", R"([{"id": 3, "name": "Reviewer"}])",
         [] { return dropped(Users::roles()); }},
        {"POST", "/cloud/api/admin/users/7/role", R"({"roleId": 3})", user,
         [] { return dropped(Users::updateRole(7, 3)); }},
        {"POST", "/cloud/api/admin/users/7/block", "{}", user, [] { return dropped(Users::blockUser(7)); }},
        {"POST", "/cloud/api/admin/users/7/unblock", "{}", user, [] { return dropped(Users::unblockUser(7)); }},
        {"POST", "/cloud/api/admin/users/7/allowImport", "{}", user, [] { return dropped(Users::allowImport(7)); }},
        {"POST", "/cloud/api/admin/users/7/disallowImport", "{}", user,
         [] { return dropped(Users::disallowImport(7)); }},
        {"POST", "/cloud/api/admin/users/-7/enablebrivelcloud", "{}", user,
         [] { return dropped(Users::allowBrivelCloud(-7)); }},
        {"POST", "/cloud/api/admin/users/7/disablebrivelcloud", "{}", user,
         [] { return dropped(Users::disallowBrivelCloud(7)); }},

        {"GET", "/cloud/api/admin/brivelCloud/restrictedCountries", "", "[" + country + "]",
         [] { return dropped(RestrictedCountries::list()); }},
        {"GET", "/cloud/api/admin/brivelCloud/restrictedCountries/KP", "", country,
         [] { return dropped(RestrictedCountries::get(QStringLiteral(" kp\n"))); }},
        {"POST", "/cloud/api/admin/brivelCloud/restrictedCountries", R"({"iso2Code": "KP", "name": " North "})",
         country, [] { return dropped(RestrictedCountries::create(QStringLiteral("\tkP "), QStringLiteral(" North "))); }},
        {"DELETE", "/cloud/api/admin/brivelCloud/restrictedCountries/KP", "{}", "",
         [] { return RestrictedCountries::deleteCountry(QStringLiteral("kp")); }},
        {"GET", "/cloud/api/admin/brivelCloud/restrictedCountries/A%2F..%3FB%23", "", country,
         [] { return dropped(RestrictedCountries::get(QStringLiteral("a/..?b#"))); }},

        {"GET", "/cloud/api/admin/bugreport?Sorting.fieldName=Id&Sorting.orderBy=ASC&isAnd=false&read=true&skip=0&take=5",
         "", pageOf(report), [&] { return dropped(BugReports::list(filter)); }},
        {"POST", "/cloud/api/admin/bugreport/12/resolve", "{}", "{}", [] { return BugReports::resolve(12); }},
        {"POST", "/cloud/api/admin/bugreport/12/unresolve", "{}", "{}", [] { return BugReports::unresolve(12); }},
        {"GET", "/cloud/api/admin/bugreport/12/attachments", "",
         R"([{"id": 1, "fileId": "f", "extension": "png", "name": "shot", "sizeKb": 12}])",
         [] { return dropped(BugReports::attachments(12)); }},

        {"GET", "/cloud/api/admin/cases", "", pageOf(caseRow), [] { return dropped(Cases::list()); }},
        {"GET", "/cloud/api/admin/cases/assigned", "", pageOf(caseRow), [] { return dropped(Cases::assignedList()); }},
        {"POST", "/cloud/api/admin/cases/7/state", R"({"reviewStatus": "Approved"})", "{}",
         [] { return Cases::updateStatus(7, BrvCaseReviewStatus::approved); }},
        {"POST", "/cloud/api/admin/cases/7/state", R"({"reviewStatus": "None"})", "{}",
         [] { return Cases::updateStatus(7, BrvCaseReviewStatus::none); }},
        {"POST", "/cloud/api/admin/cases/-3/sendreview", "{}", "{}", [] { return Cases::sendForReview(-3); }},
        {"POST", "/cloud/api/admin/cases/7/assign", R"({"userId": 42})", "{}", [] { return Cases::assign(7, 42); }},
        {"DELETE", "/cloud/api/admin/cases/7/assign", "{}", "", [] { return Cases::deleteReviewer(7); }},
    };
    // checkEndpointCall gets token-a, the token stored in SetUp, with each row.
    for (const EndpointCall& operation : operations)
        checkEndpointCall(server(), operation, "token-a");
}

TEST_F(BrvAPIAdminTest, RepliesAreReturnedAsTheServiceSentThem)
{
    // Blocking another user returns a BrvUser, but it must not replace the cached signed-in user,
    // which is checked at the end of this block.
    const std::optional<BrvUser> signedIn = BrivelAPI::loggedInUser();
    server().enqueue(ScriptedReply::json(200, user));
    const BrvUser blocked = awaitTask(Users::blockUser(7));
    EXPECT_EQ(blocked.status, BrvUserStatus::blocked);
    EXPECT_EQ(blocked.role.id, 3);
    EXPECT_TRUE(blocked.isImportEnabled);
    EXPECT_FALSE(blocked.isBrivelEnabled);
    EXPECT_EQ(BrivelAPI::loggedInUser(), signedIn);

    // An empty array is a valid reply and yields an empty list rather than an error.
    server().enqueue(ScriptedReply::json(200, "[]"));
    EXPECT_TRUE(awaitTask(RestrictedCountries::list()).isEmpty());
    server().enqueue(ScriptedReply::json(200, "[]"));
    EXPECT_TRUE(awaitTask(BugReports::attachments(12)).isEmpty());

    // The assigned list decodes the same page shape as the full list, down to the review-status
    // enum.
    server().enqueue(ScriptedReply::json(200, pageOf(caseRow)));
    const BrvListResponse<BrvCaseListResponse> assigned = awaitTask(Cases::assignedList());
    ASSERT_EQ(assigned.entities.size(), 1);
    EXPECT_EQ(assigned.entities[0].reviewStatus, BrvCaseReviewStatus::waitingForReview);
}

TEST_F(BrvAPIAdminTest, AReplyThatDoesNotDecodeWholeFailsTheCall)
{
    // Decoding is all or nothing: one bad member fails the whole reply with BrvUnknownError. An
    // empty body is an error only where a value is expected; the delete that returns nothing ends
    // "ok". An error status with an errorCode body becomes BrvErrorResponse, and 502 becomes
    // BrvBadGatewayError.
    const EndpointOutcome cases[] = {
        {"a user row without roleName", ScriptedReply::json(200, pageOf(QByteArray(userRow).replace("roleName", "role"))),
         [] { return dropped(Users::reviewers()); }, "BrvUnknownError"},
        {"roles as a page", ScriptedReply::json(200, pageOf(R"({"id": 3, "name": "Reviewer"})")),
         [] { return dropped(Users::roles()); }, "BrvUnknownError"},
        {"a country without a name", ScriptedReply::json(200, R"([{"id": 2, "iso2Code": "KP"}])"),
         [] { return dropped(RestrictedCountries::list()); }, "BrvUnknownError"},
        {"a report spelled isReproducible",
         ScriptedReply::json(200, pageOf(QByteArray(report).replace("isReproducable", "isReproducible"))),
         [] { return dropped(BugReports::list({})); }, "BrvUnknownError"},
        {"a case with an unknown review status",
         ScriptedReply::json(200, pageOf(QByteArray(caseRow).replace("WaitingForReview", "Waiting"))),
         [] { return dropped(Cases::list()); }, "BrvUnknownError"},
        {"an empty body where a user is due", ScriptedReply::json(200, ""),
         [] { return dropped(Users::get(7)); }, "BrvUnknownError"},
        {"an empty body where nothing is due", ScriptedReply::json(200, ""),
         [] { return RestrictedCountries::deleteCountry(QStringLiteral("KP")); }, "ok"},
        {"the server's error", ScriptedReply::json(409, R"({"errorCode": 3004})"),
         [] { return dropped(RestrictedCountries::create(QStringLiteral("KP"), QStringLiteral("N"))); },
         "BrvErrorResponse: "},
        {"bad gateway", ScriptedReply::json(502, ""), [] { return BugReports::resolve(12); }, "BrvBadGatewayError"},
    };
    for (const EndpointOutcome& c : cases)
        checkEndpointOutcome(server(), c);
}

// Every family listed first forgets the stored token on a 401. Removing a reviewer instead reports
// any non-success status, 401 included, as unacceptableStatusCode with the status attached, and
// keeps the token.
TEST_F(BrvAPIAdminTest, ARefusedTokenIsForgottenExceptWhenRemovingAReviewer)
{
    const struct {
        const char* name;
        std::function<QCoro::Task<>()> call;
    } forgetting[] = {
        {"users", [] { return dropped(Users::list({})); }},
        {"countries", [] { return dropped(RestrictedCountries::get(QStringLiteral("KP"))); }},
        {"bug reports", [] { return BugReports::unresolve(12); }},
        {"case review", [] { return Cases::sendForReview(7); }},
    };
    for (const auto& c : forgetting) {
        SCOPED_TRACE(c.name);
        // Restored on each pass because the previous 401 cleared it.
        NetworkSettings::setToken(QStringLiteral("token-a"));
        server().enqueue(ScriptedReply::json(401, ""));
        EXPECT_NE(callOutcome(c.call()), "ok");
        EXPECT_EQ(NetworkSettings::token(), std::nullopt);
    }

    NetworkSettings::setToken(QStringLiteral("token-a"));
    const struct {
        ScriptedReply reply;
        std::optional<int> refusedStatus;
    } removals[] = {
        {ScriptedReply::json(204, ""), std::nullopt},
        {ScriptedReply::json(200, "[]"), std::nullopt},
        {ScriptedReply::json(404, R"({"errorCode": 3004})"), 404},
        {ScriptedReply::json(401, ""), 401},
    };
    // 204 with no body and 200 with any body both count as success. The kind and status are
    // checked only when expectThrows got an error of that type.
    for (const auto& c : removals) {
        SCOPED_TRACE(c.reply.status);
        server().enqueue(c.reply);
        if (!c.refusedStatus) {
            EXPECT_NO_THROW(awaitTask(Cases::deleteReviewer(7)));
        } else if (const auto error = expectThrows<BrvHttpClientError>(Cases::deleteReviewer(7))) {
            EXPECT_EQ(error->kind(), Kind::unacceptableStatusCode);
            EXPECT_EQ(error->responseCode(), c.refusedStatus);
        }
    }
    // Even the 401 in the removals left the token stored.
    EXPECT_EQ(NetworkSettings::token(), QStringLiteral("token-a"));
}

// A code that is empty, only whitespace, or "." or ".." after trimming does not name a single path
// segment, so get and delete fail with BrvUnknownError before a request is made. The empty
// requests() list at the end proves nothing reached the server.
TEST_F(BrvAPIAdminTest, ACountryCodeThatNamesNoPathSegmentIsNotSent)
{
    for (const QString& code : {QString(), QStringLiteral(" \n"), QStringLiteral("."), QStringLiteral(" .. ")}) {
        SCOPED_TRACE(code.toStdString());
        EXPECT_EQ(callOutcome(RestrictedCountries::get(code)), "BrvUnknownError");
        EXPECT_EQ(callOutcome(RestrictedCountries::deleteCountry(code)), "BrvUnknownError");
    }
    EXPECT_TRUE(requests().isEmpty());
}
