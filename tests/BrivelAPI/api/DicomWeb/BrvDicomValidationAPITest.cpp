/*
 * Exercises the DICOM validation upload against a scripted cloud server. The file is posted as a
 * one-part multipart form, the JSON reply is read into a BrvDicomValidationResult, and failures
 * surface as typed exceptions. Each test writes its files through TestHome, queues replies, and
 * checks only the requests recorded after SetUp. The tests cover the request shape and progress
 * reports, reply parsing, local file checks that fail before sending, and cancelling mid-upload.
 */
#include "BrivelAPI/api/DicomWeb/BrvDicomValidationAPI.h"

#include "BrivelAPI/Common/BrvErrors.h"
#include "BrivelAPI/Common/NetworkSettings.h"

#include "tests/support/AwaitTask.h"
#include "tests/support/CloudTestEnvironment.h"
#include "tests/support/ExpectThrows.h"
#include "tests/support/MultipartFormParser.h"
#include "tests/support/TestHome.h"

#include <QDir>

#include <gtest/gtest.h>

using Part = MultipartFormParser::Part;

namespace {

const auto* const brvDicomValidationAPITestEnvironment = ::testing::AddGlobalTestEnvironment(new CloudTestEnvironment);

class BrvDicomValidationAPITest : public ::testing::Test {
protected:
    void SetUp() override
    {
        NetworkSettings::setToken(QStringLiteral("token-v"));
        NetworkSettings::setUserId(std::nullopt);   // not needed
        server().setHandler({});
        // Taken after the handler is cleared, so requests() sees only this test's traffic on the
        // shared server.
        first = server().requests().size();
    }

    static ApiTestServer& server() { return CloudTestEnvironment::server(); }
    QList<RecordedRequest> requests() const { return server().requests().mid(first); }

    TestHome home;
    qsizetype first = 0;
};

} // namespace

TEST_F(BrvDicomValidationAPITest, TheFileIsSentAsTheOnePartFileWithProgress)
{
    // A 300000-byte body makes the equality check on parts->at(0).body a real test of the streamed
    // file content.
    const QByteArray content = QByteArray(300000, 'd');
    const QString path = home.writeFile(QStringLiteral("image.dcm"), content);
    // The extra "other" field is ignored; only the errors text reaches the result.
    server().enqueue(ScriptedReply::json(200, R"json({"errors": "Missing (0010,0010)", "other": 1})json"));
    QList<std::pair<qint64, qint64>> progress;

    const BrvDicomValidationResult result = awaitTask(BrvDicomValidationAPI::validate(
        path, [&](qint64 sent, qint64 total) { progress.append({sent, total}); }));

    EXPECT_EQ(result.errors, QStringLiteral("Missing (0010,0010)"));
    ASSERT_EQ(requests().size(), 1);
    const RecordedRequest request = requests()[0];
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.target, "/cloud/api/dicomvalidation");
    EXPECT_EQ(request.header("Accept"), "application/json");
    EXPECT_EQ(request.header("Authorization"), "token-v");
    // Unlike the delete calls, the upload sends no DeviceId header.
    EXPECT_FALSE(request.header("DeviceId"));
    const std::optional<QList<Part>> parts =
        MultipartFormParser::parse(request.body, request.header("Content-Type").value_or(QByteArray()));
    ASSERT_TRUE(parts);
    ASSERT_EQ(parts->size(), 1);
    EXPECT_EQ(parts->at(0).name, "file");
    EXPECT_EQ(parts->at(0).fileName, "image.dcm");
    EXPECT_EQ(parts->at(0).contentType, "application/dicom");
    EXPECT_EQ(parts->at(0).body, content);
    ASSERT_FALSE(progress.isEmpty());
    // The final progress report shows the upload completed. Its total may exceed 300000 because
    // the part headers and boundaries are counted too.
    EXPECT_EQ(progress.last().first, progress.last().second);
    EXPECT_GE(progress.last().second, content.size());
}

TEST_F(BrvDicomValidationAPITest, RepliesAreReadAsTheValidationResult)
{
    const QString path = home.writeFile(QStringLiteral("image.dcm"), "DICM");
    const struct {
        const char* name;
        ScriptedReply reply;
        // When the outer optional is set, the inner value is the expected errors text; it is empty
        // when the field is missing or null.
        std::optional<std::optional<QString>> errors;   // none: the call throws
    } cases[] = {
        {"no errors", ScriptedReply::json(200, "{}"), std::optional<QString>()},
        {"null errors", ScriptedReply::json(200, R"({"errors": null})"), std::optional<QString>()},
        {"a list of errors", ScriptedReply::json(200, R"({"errors": ["a", "b"]})"), std::nullopt},
        {"not an object", ScriptedReply::json(200, R"("fine")"), std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        server().enqueue(c.reply);
        if (c.errors)
            EXPECT_EQ(awaitTask(BrvDicomValidationAPI::validate(path, {})).errors, *c.errors);
        else
            EXPECT_THROW(awaitTask(BrvDicomValidationAPI::validate(path, {})), BrvError);
    }

    // A 401 also clears the stored token, which the next line checks.
    server().enqueue(ScriptedReply::json(401, "{}"));
    expectThrows<BrvHttpError>(BrvDicomValidationAPI::validate(path, {}));
    EXPECT_EQ(NetworkSettings::token(), std::nullopt);   // as every JSON endpoint
}

TEST_F(BrvDicomValidationAPITest, AFileThatCannotBeSentFailsBeforeAnythingIsSent)
{
    // A directory named with a .dcm extension, so the extension check alone cannot refuse it.
    QDir(home.path()).mkdir(QStringLiteral("folder.dcm"));
    // Four paths that cannot be sent: no extension, a file that does not exist, a directory, and a
    // relative path. Each fails with BrvUnknownError.
    const QString cases[] = {
        home.writeFile(QStringLiteral("IM0001"), "DICM"),   // no extension
        home.filePath(QStringLiteral("missing.dcm")),
        home.filePath(QStringLiteral("folder.dcm")),
        QStringLiteral("relative.dcm"),
    };
    for (const QString& path : cases) {
        SCOPED_TRACE(path.toStdString());
        expectThrows<BrvUnknownError>(BrvDicomValidationAPI::validate(path, {}));
    }
    // None of the four got as far as a request.
    EXPECT_TRUE(requests().isEmpty());
}

TEST_F(BrvDicomValidationAPITest, CancellingStopsTheUpload)
{
    const QString path = home.writeFile(QStringLiteral("image.dcm"), QByteArray(100000, 'x'));
    ScriptedReply stalled;
    // The stalled reply keeps the upload open, so cancelling hits a request that is still running
    // rather than a finished one.
    stalled.fault = ScriptedReply::Fault::stall;
    server().enqueue(stalled);
    BrvCancellationToken cancellation;
    QObject context;
    // The cancellation fires as soon as the server reports the request arrived. The connection is
    // bound to context, so it ends with this test and the lambda never outlives the local token.
    QObject::connect(&server(), &ApiTestServer::requestReceived, &context, [&] { cancellation.cancel(); });
    if (const auto error = expectThrows<BrvHttpClientError>(BrvDicomValidationAPI::validate(path, {}, cancellation))) {
        EXPECT_EQ(error->kind(), BrvHttpClientError::Kind::explicitlyCancelled);
    }
}
