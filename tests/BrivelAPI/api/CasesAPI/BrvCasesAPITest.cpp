// The teaching-case endpoints against the loopback cloud: what each sends, and how replies end.
#include "BrivelAPI/api/CasesAPI/BrvCasesAPI.h"

#include "BrivelAPI/Common/BrvErrors.h"
#include "BrivelAPI/Common/NetworkSettings.h"
#include "BrivelAPI/api/CasesAPI/BrvCaseCategoryAPI.h"

#include "tests/support/AwaitTask.h"
#include "tests/support/CloudTestEnvironment.h"
#include "tests/support/EndpointCallCheck.h"
#include "tests/support/ExpectThrows.h"
#include "tests/support/MultipartFormParser.h"
#include "tests/support/TestHome.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>

using Part = MultipartFormParser::Part;
using Kind = BrvHttpClientError::Kind;

namespace {

// Registers this file's loopback environment; the shared server is reached through
// CloudTestEnvironment::server().
const auto* const brvCasesAPITestEnvironment = ::testing::AddGlobalTestEnvironment(new CloudTestEnvironment);

// Minimal replies holding only the keys each record cannot be read without. They are reused across
// operations and wrapped by pageOf where a paged list is due.
const QByteArray listRow = R"({"id": 7, "categories": [], "createdDate": "c", "updatedDate": "u",
    "reviewStatus": "None", "isFavourite": false})";
const QByteArray caseFile = R"({"id": 30, "windowWidth": 400, "windowLevel": 40, "dicomFileId": "d", "thumbnailId": "t"})";
const QByteArray chapter = R"({"id": 8, "order": 1})";
const QByteArray question = R"({"id": 5, "type": "TrueFalse", "wrongAnswers": [], "order": 0})";
const QByteArray reference = R"({"id": 4, "type": "Book"})";
const QByteArray general = R"({"id": 7, "categories": [], "reviewStatus": "None", "authorId": 1})";

// Unlike the bug-report fixture, this SetUp sets no default reply. Tests queue each reply with
// enqueue before the call that consumes it.
class BrvCasesAPITest : public ::testing::Test {
protected:
    void SetUp() override
    {
        NetworkSettings::setToken(QStringLiteral("token-c"));
        server().setHandler({});
        // Only requests made after this point count for the test, since the server records the
        // whole run.
        first = server().requests().size();
    }

    static ApiTestServer& server() { return CloudTestEnvironment::server(); }
    QList<RecordedRequest> requests() const { return server().requests().mid(first); }
    // Returns the parse result as it is, so callers can assert on a failed parse themselves.
    static std::optional<QList<Part>> partsOf(const RecordedRequest& request)
    {
        return MultipartFormParser::parse(request.body, request.header("Content-Type").value_or(QByteArray()));
    }

    TestHome home;
    qsizetype first = 0;
};

} // namespace

TEST_F(BrvCasesAPITest, EveryOperationSendsItsMethodPathAndParameters)
{
    // Only take and skip are set. The expected query shows that the filter's other defaults,
    // sorting by Id ascending and isAnd false, are sent alongside them.
    BrvSearchFilterRequest filter;
    filter.take = 20;
    filter.skip = 40;
    const BrvCaseReference changed(4, BrvCaseReferenceType::journal, QStringLiteral("A"));
    // Each entry gives the method, the target with its query, the expected body, the scripted
    // reply body and the call to make. Calls without a payload send {} for POST and DELETE but no
    // body for GET. Ids go into the path as given, including -3.
    const EndpointCall operations[] = {
        {"GET", "/cloud/api/cases?Sorting.fieldName=Id&Sorting.orderBy=ASC&isAnd=false&skip=40&take=20", "",
         pageOf(listRow), [&] { return dropped(BrvCasesAPI::getCases(filter)); }},
        {"GET", "/cloud/api/cases/usercases", "", pageOf(listRow), [] { return dropped(BrvCasesAPI::getUserCases()); }},
        {"POST", "/cloud/api/cases/createempty", "{}",
         R"({"id": 1, "createdDate": "c", "updatedDate": "u", "categories": [], "reviewStatus": "None"})",
         [] { return dropped(BrvCasesAPI::createEmpty()); }},
        {"POST", "/cloud/api/cases/42/favourite", "{}", "{}", [] { return BrvCasesAPI::setFavourite(42); }},
        {"DELETE", "/cloud/api/cases/42/clearscore", "{}", "{}", [] { return BrvCasesAPI::clearScore(42); }},
        {"GET", "/cloud/api/cases/-3/score", "",
         R"({"score": 0, "questions": [], "visitedAllChapters": false, "answeredAllQuestions": false,
             "state": "NotStarted"})",
         [] { return dropped(BrvCasesAPI::score(-3)); }},
        {"GET", "/cloud/api/cases/7", "",
         R"({"id": 7, "createdDate": "c", "updatedDate": "u", "categories": [], "chapters": [],
             "reviewStatus": "None", "numberOfQuestions": 0, "score": 0, "status": "Completed",
             "isFavourite": true})",
         [] { return dropped(BrvCasesAPI::details(7)); }},
        {"DELETE", "/cloud/api/cases/7", "{}", "{}", [] { return dropped(BrvCasesAPI::deleteCase(7)); }},
        {"POST", "/cloud/api/cases/5/thumbnail", R"({"caseFileId": 9})", "{}",
         [] { return dropped(BrvCasesAPI::updateCaseThumbnail(5, 9)); }},
        {"GET", "/cloud/api/cases/7/general", "", general, [] { return dropped(BrvCasesAPI::getGeneral(7)); }},
        {"PUT", "/cloud/api/cases/7/general", R"({"name": "T", "categories": [3]})", general,
         [] {
             // A defaulted description leaves its key out of the body.
             return dropped(BrvCasesAPI::updateGeneral(7, BrvUpdateCaseGeneralRequest(QStringLiteral("T"), {3}, {})));
         }},
        {"GET", "/cloud/api/cases/7/discussion", "", "{}", [] { return dropped(BrvCasesAPI::getDiscussions(7)); }},
        {"PUT", "/cloud/api/cases/7/discussion", R"({"findings": "f", "dx": "", "diagnosis": "g"})", "{}",
         [] { return dropped(BrvCasesAPI::updateDiscussions(7, BrvUpdateCaseDiscussionsRequest("f", "", "g"))); }},

        {"GET", "/cloud/api/cases/4/files", "", pageOf(caseFile), [] { return dropped(BrvCasesAPI::Files::getList(4)); }},
        {"DELETE", "/cloud/api/cases/4/files/30", "{}", "{}",
         [] { return dropped(BrvCasesAPI::Files::deleteFile(4, 30)); }},

        {"POST", "/cloud/api/cases/4/chapters/create", "{}", chapter,
         [] { return dropped(BrvCasesAPI::Chapters::createEmpty(4)); }},
        {"GET", "/cloud/api/cases/4/chapters", "", pageOf(chapter),
         [] { return dropped(BrvCasesAPI::Chapters::getList(4)); }},
        {"GET", "/cloud/api/cases/4/chapters/2", "", R"({"id": 2, "order": 0, "questions": []})",
         [] { return dropped(BrvCasesAPI::Chapters::get(4, 2)); }},
        {"PUT", "/cloud/api/cases/4/chapters/2", R"({"description": "d"})", "{}",
         [] {
             // With the name left empty, only description is written.
             return dropped(BrvCasesAPI::Chapters::update(4, 2, BrvCaseChapterUpdateRequest({}, QStringLiteral("d"))));
         }},
        {"POST", "/cloud/api/cases/4/chapters/order", R"({"ids": [12, 10, 11]})", pageOf(chapter),
         [] { return dropped(BrvCasesAPI::Chapters::order(4, {12, 10, 11})); }},
        {"DELETE", "/cloud/api/cases/4/chapters/2", "{}", "{}",
         [] { return dropped(BrvCasesAPI::Chapters::deleteChapter(4, 2)); }},
        {"GET", "/cloud/api/cases/4/chapters/2/files", "", pageOf(R"({"id": 1, "caseFile": )" + caseFile + "}"),
         [] { return dropped(BrvCasesAPI::Chapters::Files::getList(4, 2)); }},
        {"POST", "/cloud/api/cases/4/chapters/2/files", R"({"caseFileId": 30})", "{}",
         [] { return dropped(BrvCasesAPI::Chapters::Files::add(4, 2, 30)); }},
        {"DELETE", "/cloud/api/cases/4/chapters/2/files/30", "{}", "{}",
         [] { return dropped(BrvCasesAPI::Chapters::Files::deleteFile(4, 2, 30)); }},

        {"POST", "/cloud/api/cases/3/chapters/8/questions/create", R"({"type": "MultipleChoice"})", question,
         [] { return dropped(BrvCasesAPI::Questions::create(3, 8, BrvCaseQuestionType::multipleChoice)); }},
        {"GET", "/cloud/api/cases/3/chapters/8/questions", "", pageOf(question),
         [] { return dropped(BrvCasesAPI::Questions::getList(3, 8)); }},
        {"GET", "/cloud/api/cases/3/chapters/8/questions/5", "", question,
         [] { return dropped(BrvCasesAPI::Questions::get(3, 8, 5)); }},
        {"PUT", "/cloud/api/cases/3/chapters/8/questions/5", R"({"answer": "A", "wrongAnswers": ["B"]})", "{}",
         [] {
             // The question and explanation left empty are omitted, and the wrong answer ' B' is
             // trimmed to B.
             return dropped(BrvCasesAPI::Questions::update(
                 3, 8, 5, BrvQuestionRequest({}, QStringLiteral("A"), {}, {QStringLiteral(" B")})));
         }},
        {"DELETE", "/cloud/api/cases/3/chapters/8/questions/5", "{}", "{}",
         [] { return dropped(BrvCasesAPI::Questions::deleteQuestion(3, 8, 5)); }},
        {"POST", "/cloud/api/cases/3/chapters/8/questions/order", R"({"ids": []})", pageOf(question),
         [] { return dropped(BrvCasesAPI::Questions::order(3, 8, {})); }},
        {"POST", "/cloud/api/cases/3/chapters/8/questions/5/answer", R"({"answer": ""})",
         R"({"question": )" + question + "}",
         [] { return dropped(BrvCasesAPI::Questions::answer(3, 8, 5, QString())); }},

        {"GET", "/cloud/api/cases/6/references", "", pageOf(reference),
         [] { return dropped(BrvCasesAPI::References::getList(6)); }},
        {"GET", "/cloud/api/cases/6/references/4", "", reference,
         [] { return dropped(BrvCasesAPI::References::get(6, 4)); }},
        {"PUT", "/cloud/api/cases/6/references/4", R"({"id": 4, "type": "Journal", "authorFirstName": "A"})", reference,
         [&] { return dropped(BrvCasesAPI::References::update(6, 4, changed)); }},
        {"POST", "/cloud/api/cases/6/references/create", "{}", reference,
         [] { return dropped(BrvCasesAPI::References::create(6)); }},
        {"DELETE", "/cloud/api/cases/6/references/4", "{}", "", [] { return BrvCasesAPI::References::deleteReference(6, 4); }},

        {"GET", "/cloud/api/categories", "", R"([{"id": 3, "name": "Neuro"}])",
         [] { return dropped(BrvCaseCategoryAPI::getCategories()); }},
    };
    // Each operation expects the token set in SetUp as its Authorization value.
    for (const EndpointCall& operation : operations)
        checkEndpointCall(server(), operation, "token-c");
}

TEST_F(BrvCasesAPITest, RepliesAreDecodedWholeOrTheCallFails)
{
    // Queued replies are consumed in order, one per call.
    server().enqueue(ScriptedReply::json(200, pageOf(listRow)));
    const BrvListResponse<BrvCaseListResponse> cases = awaitTask(BrvCasesAPI::getUserCases());
    ASSERT_EQ(cases.entities.size(), 1);
    EXPECT_EQ(cases.entities[0].id, 7);

    server().enqueue(ScriptedReply::json(200, "[]"));
    // Categories arrive as a bare array, and an empty one decodes to an empty list.
    EXPECT_TRUE(awaitTask(BrvCaseCategoryAPI::getCategories()).isEmpty());

    server().enqueue(ScriptedReply::json(200, R"({"id": 5, "type": "TrueFalse", "wrongAnswers": [], "order": 0})"));
    const BrvQuestionResponse created =
        awaitTask(BrvCasesAPI::Questions::create(3, 8, BrvCaseQuestionType::trueFalse));
    EXPECT_EQ(created.type, BrvCaseQuestionType::trueFalse);

    // A reply fails as a whole if any single row cannot be read, if the outer JSON shape is wrong,
    // or if an enumeration differs in case. An empty body is accepted only where no record is
    // expected, yet a body that is not JSON fails even there. A 404 error body without a message
    // maps to BrvErrorResponse with an empty message. A 503 maps to BrvBadGatewayError whatever
    // its body says.
    const EndpointOutcome outcomes[] = {
        {"one bad row fails the page", ScriptedReply::json(200, pageOf(R"({"id": 7})")),
         [] { return dropped(BrvCasesAPI::getUserCases()); }, "BrvUnknownError"},
        {"a row without isFavourite fails the page",
         ScriptedReply::json(200, pageOf(QByteArray(listRow).replace(R"("isFavourite": false)", R"("other": 1)"))),
         [] { return dropped(BrvCasesAPI::getCases({})); }, "BrvUnknownError"},
        {"categories as a page", ScriptedReply::json(200, pageOf(R"({"id": 3, "name": "Neuro"})")),
         [] { return dropped(BrvCaseCategoryAPI::getCategories()); }, "BrvUnknownError"},
        {"a category without a name", ScriptedReply::json(200, R"([{"id": 3, "name": "Neuro"}, {"id": 4}])"),
         [] { return dropped(BrvCaseCategoryAPI::getCategories()); }, "BrvUnknownError"},
        {"a review status in other letters", ScriptedReply::json(200, QByteArray(general).replace("None", "none")),
         [] { return dropped(BrvCasesAPI::getGeneral(7)); }, "BrvUnknownError"},
        {"an empty body where a record is due", ScriptedReply::json(200, ""),
         [] { return dropped(BrvCasesAPI::details(7)); }, "BrvUnknownError"},
        {"an empty body where nothing is due", ScriptedReply::json(200, ""),
         [] { return BrvCasesAPI::setFavourite(7); }, "ok"},
        {"a body that is not JSON", ScriptedReply::json(200, "not json"),
         [] { return BrvCasesAPI::setFavourite(7); }, "BrvUnknownError"},
        {"the server's error", ScriptedReply::json(404, R"({"errorCode": 3004})"),
         [] { return dropped(BrvCasesAPI::details(7)); }, "BrvErrorResponse: "},
        {"forbidden", ScriptedReply::json(403, ""), [] { return BrvCasesAPI::clearScore(7); },
         "BrvHttpError: " + std::string(BrvHttpError(BrvHttpError::Kind::forbidden).what())},
        {"unavailable, whatever the body", ScriptedReply::json(503, R"({"errorCode": 3004})"),
         [] { return dropped(BrvCasesAPI::Chapters::getList(7)); }, "BrvBadGatewayError"},
    };
    for (const EndpointOutcome& c : outcomes)
        checkEndpointOutcome(server(), c);
}

TEST_F(BrvCasesAPITest, ARefusedTokenIsForgottenExceptByTheCallsThatReadNoReply)
{
    // A 401 on an ordinary call throws BrvHttpError and clears the stored token.
    server().enqueue(ScriptedReply::json(401, ""));
    EXPECT_THROW(awaitTask(BrvCasesAPI::score(7)), BrvHttpError);
    EXPECT_EQ(NetworkSettings::token(), std::nullopt);

    // Restores the token so the second half can show that it survives.
    NetworkSettings::setToken(QStringLiteral("token-c"));
    server().enqueue(ScriptedReply::json(401, R"({"errorCode": 3004})"));
    // deleteReference reads no reply, so a 401 surfaces as a client error carrying the status, and
    // the token is left in place.
    if (const auto error = expectThrows<BrvHttpClientError>(BrvCasesAPI::References::deleteReference(6, 4))) {
        EXPECT_EQ(error->responseCode(), 401);
    }
    EXPECT_EQ(NetworkSettings::token(), QStringLiteral("token-c"));
}

TEST_F(BrvCasesAPITest, DeletingAReferenceReadsNoReplyAndMapsNoFailure)
{
    // Any 2xx reply ends the call whatever its body. Other statuses fail as unacceptableStatusCode
    // with the status attached, not through the mapping to BrvErrorResponse or BrvBadGatewayError.
    const struct {
        const char* name;
        ScriptedReply reply;
        std::optional<int> refusedStatus;
    } cases[] = {
        {"204 without a body", ScriptedReply::json(204, ""), std::nullopt},
        {"200 with JSON of any shape", ScriptedReply::json(200, "[1, 2]"), std::nullopt},
        {"404 with the server's error", ScriptedReply::json(404, R"({"errorCode": 3004})"), 404},
        {"503", ScriptedReply::json(503, ""), 503},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        server().enqueue(c.reply);
        if (!c.refusedStatus) {
            EXPECT_NO_THROW(awaitTask(BrvCasesAPI::References::deleteReference(6, 4)));
        } else if (const auto error =
                       expectThrows<BrvHttpClientError>(BrvCasesAPI::References::deleteReference(6, 4))) {
            EXPECT_EQ(error->kind(), Kind::unacceptableStatusCode);
            EXPECT_EQ(error->responseCode(), c.refusedStatus);
        }
    }
}

TEST_F(BrvCasesAPITest, ACaseFileIsUploadedAsItsFormWithTheDicomFileFromDisk)
{
    // The explicit length of 9 keeps the NUL byte. The content also holds CRLF and --, which must
    // not disturb the form's framing.
    const QString dicom = home.writeFile(QStringLiteral("image.dcm"), QByteArray("DICM\0\r\n--", 9));
    server().enqueue(ScriptedReply::json(200, caseFile));
    const BrvCaseFileResponse added =
        awaitTask(BrvCasesAPI::Files::add(4, BrvAddCaseFileRequest{400.0f, 40.0f, dicom, "jpeg-bytes"}));
    EXPECT_EQ(added.id, 30);
    server().enqueue(ScriptedReply::json(200, "{}"));
    // 1500.9 and -20.5 must arrive as 1500 and -20, and the empty thumbnail is still sent as a
    // part.
    awaitTask(BrvCasesAPI::Files::update(4, 30, BrvUpdateCaseFileRequest{1500.9f, -20.5f, QByteArray()}));

    const QList<RecordedRequest> made = requests();
    ASSERT_EQ(made.size(), 2);
    EXPECT_EQ(made[0].method + ' ' + made[0].target, "POST /cloud/api/cases/4/files");
    EXPECT_EQ(made[1].method + ' ' + made[1].target, "PUT /cloud/api/cases/4/files/30");
    const std::optional<QList<Part>> add = partsOf(made[0]);
    const std::optional<QList<Part>> update = partsOf(made[1]);
    ASSERT_TRUE(add && update);
    ASSERT_EQ(add->size(), 4);
    // The window values are plain text parts without a file name; 400.0 arrives as 400.
    EXPECT_EQ(add->at(0).name + '=' + add->at(0).body, "WindowWidth=400");
    EXPECT_EQ(add->at(1).name + '=' + add->at(1).body, "WindowLevel=40");
    EXPECT_FALSE(add->at(0).fileName || add->at(1).fileName);
    EXPECT_EQ(add->at(2).name, "dicom");
    // The DICOM part keeps the file's own name and its raw bytes.
    EXPECT_EQ(add->at(2).fileName, "image.dcm");
    EXPECT_EQ(add->at(2).body, QByteArray("DICM\0\r\n--", 9));
    EXPECT_EQ(add->at(3).name, "thumbnail");
    // The thumbnail is named thumbnail.jpg and typed image/jpeg, whatever bytes it holds.
    EXPECT_EQ(add->at(3).fileName, "thumbnail.jpg");
    EXPECT_EQ(add->at(3).contentType, "image/jpeg");
    EXPECT_EQ(add->at(3).body, "jpeg-bytes");
    EXPECT_EQ(made[0].header("Accept"), "application/json");

    // The update form has no dicom part, only the two window values and the thumbnail.
    ASSERT_EQ(update->size(), 3);
    EXPECT_EQ(update->at(0).name + '=' + update->at(0).body, "WindowWidth=1500");
    EXPECT_EQ(update->at(1).name + '=' + update->at(1).body, "WindowLevel=-20");
    EXPECT_EQ(update->at(2).name, "thumbnail");
    EXPECT_EQ(update->at(2).fileName, "thumbnail.jpg");
    EXPECT_TRUE(update->at(2).body.isEmpty());
}

TEST_F(BrvCasesAPITest, WindowValuesAreTruncatedTowardZeroAndRefusedBeyondAWholeNumber)
{
    constexpr float infinity = std::numeric_limits<float>::infinity();
    // Truncation toward zero turns 39.99 into 39, -39.99 into -39, and -0.5 into 0 with no minus
    // sign. 1e10 is an exact float, so all its digits come out. Infinity, NaN and ±9.3e18 are
    // refused; 9.3e18 lies above 2^63 - 1, about 9.223e18, the largest 64-bit signed integer.
    const struct {
        float value;
        const char* sent;   // nullptr: refused before sending
    } cases[] = {
        {39.99f, "39"}, {-0.5f, "0"}, {-39.99f, "-39"}, {0.0f, "0"}, {1e10f, "10000000000"},
        {infinity, nullptr}, {-infinity, nullptr}, {std::numeric_limits<float>::quiet_NaN(), nullptr},
        {9.3e18f, nullptr}, {-9.3e18f, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        const qsizetype before = requests().size();
        // Queues a reply only where a request is expected, so a refused case leaves no reply
        // waiting for the next case.
        if (c.sent)
            server().enqueue(ScriptedReply::json(200, "{}"));
        const std::string outcome = callOutcome(BrvCasesAPI::Files::update(4, 30, {c.value, 40.0f, "t"}));
        // Keeps only this case's requests; a refused value must produce none.
        const QList<RecordedRequest> made = requests().mid(before);
        if (!c.sent) {
            EXPECT_EQ(outcome, "BrvUnknownError");
            EXPECT_TRUE(made.isEmpty());
            continue;
        }
        ASSERT_EQ(made.size(), 1);
        const std::optional<QList<Part>> parts = partsOf(made[0]);
        ASSERT_TRUE(parts && !parts->isEmpty());
        // The first part is WindowWidth, the value under test.
        EXPECT_EQ(parts->at(0).body, c.sent);
    }
}

TEST_F(BrvCasesAPITest, ADicomFileThatCannotBeSentIsRefusedBeforeSending)
{
    // The home folder itself serves as the folder case.
    const QString folder = home.path();
    const struct {
        const char* name;
        QString path;
    } cases[] = {
        {"missing", home.path() + QStringLiteral("/absent.dcm")},
        {"a folder", folder},
        {"no extension", home.writeFile(QStringLiteral("image"), "x")},
        {"relative", QStringLiteral("image.dcm")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each bad path fails as BrvUnknownError before any request is made. The relative path is
        // refused even though its name has the .dcm extension.
        EXPECT_EQ(callOutcome(BrvCasesAPI::Files::add(4, {400.0f, 40.0f, c.path, "t"})), "BrvUnknownError");
    }
    EXPECT_TRUE(requests().isEmpty());
}

TEST_F(BrvCasesAPITest, CancellingAnUploadAbortsIt)
{
    ScriptedReply stalled;
    stalled.fault = ScriptedReply::Fault::stall;
    server().enqueue(stalled);
    BrvCancellationToken cancellation;
    QObject context;
    // The context object ties the connection to this test. It is removed when context is
    // destroyed, so requests in later tests cancel nothing.
    QObject::connect(&server(), &ApiTestServer::requestReceived, &context, [&] { cancellation.cancel(); });
    if (const auto error = expectThrows<BrvHttpClientError>(BrvCasesAPI::Files::add(
            4, {400.0f, 40.0f, home.writeFile(QStringLiteral("image.dcm"), "DICM"), "t"}, cancellation))) {
        EXPECT_EQ(error->kind(), Kind::explicitlyCancelled);
    }
    // Exactly one request reached the server before the cancellation ended the call.
    EXPECT_EQ(requests().size(), 1);
}
