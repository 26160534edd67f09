/*
 * Checks BrvVersionsAPI: how it formats the system version, which query it sends for the update
 * check and for the changelog, and which replies it rejects. The fixture clears the token and
 * answers each request from the replies table by path, giving 404 for anything not listed.
 * TearDown removes the handler so the shared server does not keep calling into a finished fixture.
 * systemVersionText is tested on its own with fixed inputs; the query test calls it on the real
 * product version.
 */
#include "BrivelAPI/api/VersionsAPI/BrvVersionsAPI.h"

#include "BrivelAPI/Common/BrvErrors.h"
#include "BrivelAPI/Common/NetworkSettings.h"

#include "tests/support/AwaitTask.h"
#include "tests/support/CloudTestEnvironment.h"

#include <QSysInfo>

#include <gtest/gtest.h>

namespace {

const auto* const brvVersionsAPITestEnvironment = ::testing::AddGlobalTestEnvironment(new CloudTestEnvironment);

class BrvVersionsAPITest : public ::testing::Test {
protected:
    void SetUp() override
    {
        NetworkSettings::setToken(std::nullopt);
        server().setHandler([this](const RecordedRequest& request) {
            // Cutting the target at '?' keys replies by path alone, so the query may vary. An
            // unlisted path gets 404.
            return replies.value(request.target.split('?').first(), ScriptedReply::json(404, "{}"));
        });
    }
    void TearDown() override { server().setHandler({}); }

    static ApiTestServer& server() { return CloudTestEnvironment::server(); }

    QHash<QByteArray, ScriptedReply> replies;
    BrvVersionsAPI versions;
};

} // namespace

// The cases show the rules: pad to three parts ("12" becomes "12.0.0"), drop leading zeros
// ("22.04" becomes "22.4.0"), cut anything after the third part, and use "0.0.0" for text or an
// empty string.
TEST(BrvVersionsAPISystemVersionTest, TheSystemVersionIsAlwaysThreeDecimalNumbers)
{
    const struct {
        QString productVersion;
        QString expected;
    } cases[] = {
        {QStringLiteral("12"), QStringLiteral("12.0.0")},     {QStringLiteral("14.5"), QStringLiteral("14.5.0")},
        {QStringLiteral("22.04"), QStringLiteral("22.4.0")},  {QStringLiteral("6.1.0.18"), QStringLiteral("6.1.0")},
        {QStringLiteral("rolling"), QStringLiteral("0.0.0")}, {QString(), QStringLiteral("0.0.0")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(BrvVersionsAPI::systemVersionText(c.productVersion), c.expected) << c.productVersion.toStdString();
}

TEST_F(BrvVersionsAPITest, TheCheckNamesTheBuildAndTheSystemInItsQuery)
{
    replies.insert("/cloud/api/versions/check", ScriptedReply::json(200, R"({"criticalUpdateIsAvailable":true,
        "nonCriticalUpdateIsAvailable":true,"unsupportedOS":false,"minimumVersion":"2.0"})"));
    const BrvVersionCheckResponse reply = awaitTask(versions.check());
    // minimumVersion is in the reply but not in the expected value; only the three flags are
    // compared.
    EXPECT_EQ(reply, (BrvVersionCheckResponse{true, true, false}));

    const RecordedRequest sent = server().requests().last();
    EXPECT_EQ(sent.method, "GET");
    // Derived the same way the API is expected to derive it, so the test holds on any host.
    const QByteArray systemVersion = BrvVersionsAPI::systemVersionText(QSysInfo::productVersion()).toUtf8();
    // The query keys are in alphabetical order. The version is "v", then the short version, then
    // the build number in parentheses, which are percent-encoded as %28 and %29.
    EXPECT_EQ(sent.target, "/cloud/api/versions/check?SystemName=macOS&SystemVersion=" + systemVersion
                               + "&Version=v" + CloudTestEnvironment::shortVersion().toUtf8() + "%28"
                               + CloudTestEnvironment::buildNumber().toUtf8() + "%29");
    // With the token cleared, no Authorization header is sent at all.
    EXPECT_FALSE(sent.header("Authorization"));
}

TEST_F(BrvVersionsAPITest, ACheckReplyWithoutEveryFlagThrows)
{
    // One body lacks unsupportedOS, and the other sends 1 instead of true. Both must throw, so
    // each of the three flags is required and must be a JSON boolean.
    for (const QByteArray& body :
         {QByteArray(R"({"criticalUpdateIsAvailable":true,"nonCriticalUpdateIsAvailable":false})"),
          QByteArray(
              R"({"criticalUpdateIsAvailable":1,"nonCriticalUpdateIsAvailable":false,"unsupportedOS":false})")}) {
        replies.insert("/cloud/api/versions/check", ScriptedReply::json(200, body));
        EXPECT_THROW(awaitTask(versions.check()), BrvUnknownError) << body.toStdString();
    }
}

TEST_F(BrvVersionsAPITest, TheChangelogSendsAnEmptySystemVersionAndNeedsExactDates)
{
    replies.insert("/cloud/api/versions/changelog", ScriptedReply::json(200, R"([
        {"version":"2.3.4","changelog":"Fixes","releaseDate":"2024-05-01T08:30:00Z"},
        {"version":"2.3.3","changelog":"","releaseDate":"2024-04-01T00:00:00Z"}])"));
    const QList<BrvVersionChangelog> entries = awaitTask(versions.changelog());
    ASSERT_EQ(entries.size(), 2);
    EXPECT_EQ(entries[0].version, QStringLiteral("2.3.4"));
    // A whole-second UTC time parses into an equal QDateTime.
    EXPECT_EQ(entries[0].releaseDate, QDateTime(QDate(2024, 5, 1), QTime(8, 30), Qt::UTC));
    // An empty changelog text stays an empty string.
    EXPECT_EQ(entries[1].changelog, QString());
    // Unlike the check, the changelog sends SystemVersion with no value.
    EXPECT_TRUE(server().requests().last().target.contains("?SystemName=macOS&SystemVersion=&Version=v"));

    replies.insert("/cloud/api/versions/changelog", ScriptedReply::json(200, "[]"));
    EXPECT_TRUE(awaitTask(versions.changelog()).isEmpty());

    // A fractional second or an offset other than Z is rejected, so only one exact date form is
    // accepted.
    for (const char* date : {"2024-05-01T08:30:00.5Z", "2024-05-01T10:30:00+02:00"}) {
        replies.insert(
            "/cloud/api/versions/changelog",
            ScriptedReply::json(200, QByteArray(R"([{"version":"1","changelog":"c","releaseDate":")") + date + "\"}]"));
        EXPECT_THROW(awaitTask(versions.changelog()), BrvUnknownError) << date;
    }
}
