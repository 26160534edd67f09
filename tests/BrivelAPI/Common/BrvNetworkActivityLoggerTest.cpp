/*
 * Checks the one-line record written for each finished HTTP request and which requests reach the
 * output at each log level. line() is tested on its own: it keeps the method, the host, the path
 * and the status, and drops the rest of the URL and the body. requestCompleted() is tested through
 * CapturedOutput, first before startLogging, when nothing is written, then after it for each
 * level. setLevel and startLogging change state the logger keeps between calls, so the order of
 * these steps matters.
 */
#include "BrivelAPI/Common/BrvNetworkActivityLogger.h"

#include "tests/support/CapturedOutput.h"

#include <gtest/gtest.h>

namespace {

// Every response built here carries a body with the word "secret", which the level test makes sure
// never reaches a line.
BrvHttpResponse completed(BrvHttpMethod method, const char* url, std::optional<int> status)
{
    BrvHttpResponse response;
    response.method = method;
    response.url = QUrl(QString::fromLatin1(url));
    response.statusCode = status;
    response.body = QByteArray("{\"secret\": \"body\"}");
    return response;
}

} // namespace

// The cases show that user, password, port, query and fragment are dropped, that a missing status
// is written as "-", and that dotted segments become {uid} while plain numbers such as 7 and 12
// stay.
TEST(BrvNetworkActivityLoggerTest, ALineHoldsMethodHostPathAndStatusOnly)
{
    const struct {
        const char* name;
        BrvHttpResponse response;
        const char* line;
    } cases[] = {
        {"query, user and fragment left out",
         completed(BrvHttpMethod::get, "https://jane:pw@cloud.example.org:8443/api/user/7?token=abc#x", 200),
         "GET cloud.example.org /api/user/7 200"},
        {"no reply", completed(BrvHttpMethod::post, "https://cloud.example.org/api/bugReport", std::nullopt),
         "POST cloud.example.org /api/bugReport -"},
        {"UIDs of a patient's images hidden",
         completed(BrvHttpMethod::get,
                   "https://cloud.example.org/v1/studies/1.2.840.113619.2/series/1.2.3/instances/1.2.3.4?uids=1.2", 404),
         "GET cloud.example.org /v1/studies/{uid}/series/{uid}/instances/{uid} 404"},
        {"a number that is no UID kept", completed(BrvHttpMethod::deleteMethod, "https://h/api/users/7/devices/12", 204),
         "DELETE h /api/users/7/devices/12 204"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(BrvNetworkActivityLogger::line(c.response), QString::fromLatin1(c.line));
    }
}

// At warn and above only the 503 and the request with no reply are written; debug and info add the
// 200, and off writes nothing.
TEST(BrvNetworkActivityLoggerTest, TheLevelChoosesWhichRequestsAreWritten)
{
    const BrvHttpResponse success = completed(BrvHttpMethod::get, "https://h/ok", 200);
    const BrvHttpResponse refused = completed(BrvHttpMethod::get, "https://h/refused", 503);
    const BrvHttpResponse noReply = completed(BrvHttpMethod::get, "https://h/offline", std::nullopt);
    const struct {
        BrvLogLevel level;
        QStringList written;
    } cases[] = {
        {BrvLogLevel::off, {}},
        {BrvLogLevel::debug, {"/ok", "/refused", "/offline"}},
        {BrvLogLevel::info, {"/ok", "/refused", "/offline"}},
        {BrvLogLevel::warn, {"/refused", "/offline"}},
        {BrvLogLevel::error, {"/refused", "/offline"}},
        {BrvLogLevel::fatal, {"/refused", "/offline"}},
    };
    {
        // The block closes this capture before startLogging, so a line written at debug before
        // logging starts would show up here.
        CapturedOutput beforeStart;
        BrvNetworkActivityLogger::setLevel(BrvLogLevel::debug);
        BrvNetworkActivityLogger::requestCompleted(success);
        EXPECT_TRUE(beforeStart.lines().isEmpty());
    }
    BrvNetworkActivityLogger::startLogging();
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.level));
        CapturedOutput output;
        BrvNetworkActivityLogger::setLevel(c.level);
        for (const BrvHttpResponse& response : {success, refused, noReply})
            BrvNetworkActivityLogger::requestCompleted(response);
        const QStringList lines = output.lines();
        ASSERT_EQ(lines.size(), c.written.size());
        for (qsizetype index = 0; index < lines.size(); ++index) {
            // The trailing space keeps " h /ok " from matching the start of " h /offline ".
            EXPECT_TRUE(lines[index].contains(QStringLiteral(" h ") + c.written[index] + QLatin1Char(' ')));
            EXPECT_FALSE(lines[index].contains(QLatin1String("secret")));
        }
    }
}
