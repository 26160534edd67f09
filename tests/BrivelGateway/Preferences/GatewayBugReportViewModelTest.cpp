/*
 * Tests the bug report view model: when a report may be sent, how attachments are kept, what the
 * multipart form carries, a failed send, cancelling an upload, and the progress text. Each test
 * builds the model on a new BrvBugReportAPI and on settings read from a defaults file in the test
 * home. SetUp notes the shared server's request count, so sentForms parses only this test's
 * requests to the bug report target. TearDown puts back a 200 default reply, because the server
 * lives in the environment across tests and some tests change its default.
 */
#include "BrivelGateway/Preferences/GatewayBugReportViewModel.h"

#include "BrivelAPI/api/BugReportAPI/BrvBugReportAPI.h"
#include "BrivelGateway/Settings/Settings.h"
#include "KorUtils/PropertyWrappers/UserDefaults.h"
#include "tests/support/AwaitTask.h"
#include "tests/support/CloudTestEnvironment.h"
#include "tests/support/Eventually.h"
#include "tests/support/MultipartFormParser.h"
#include "tests/support/TestHome.h"

#include <QCoreApplication>
#include <QFile>

#include <gtest/gtest.h>

namespace {

// Registers the cloud environment with gtest during static initialization, the same way as in the
// other test files.
const auto* const gatewayBugReportViewModelTestEnvironment = ::testing::AddGlobalTestEnvironment(new CloudTestEnvironment);

class GatewayBugReportViewModelTest : public ::testing::Test {
protected:
    inline static const QByteArray bugReport = "/cloud/api/bugReport";
    // C++ builds these members in declaration order, and each one needs the member above it: the
    // defaults file path comes from home, settings reads defaults, and the model takes settings.
    TestHome home;
    UserDefaults defaults{home.filePath(QStringLiteral("defaults.json"))};
    Settings settings{defaults};
    GatewayBugReportViewModel model{std::make_shared<BrvBugReportAPI>(), settings};
    qsizetype firstRequest = 0;

    // Requests already recorded by earlier tests are skipped from this index on.
    void SetUp() override { firstRequest = server().requests().size(); }
    void TearDown() override { server().setDefaultReply(ScriptedReply::json(200, "{}")); }

    static ApiTestServer& server() { return CloudTestEnvironment::server(); }
    // A failed open is reported through EXPECT, but the path is still returned, so the test goes
    // on and fails at the send instead.
    QString writeFile(const QString& name, const QByteArray& bytes)
    {
        const QString path = home.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }
    // The parts of the reports this test sent, by name; files under their file names.
    QList<QList<MultipartFormParser::Part>> sentForms() const
    {
        QList<QList<MultipartFormParser::Part>> forms;
        for (const RecordedRequest& request : server().requests().mid(firstRequest)) {
            if (request.target != bugReport)
                continue;
            // When parsing fails, the failure is recorded and an empty part list is still added,
            // so the number of forms keeps matching the number of requests.
            const auto parts = MultipartFormParser::parse(request.body, request.header("Content-Type").value_or(""));
            EXPECT_TRUE(parts);
            forms << parts.value_or(QList<MultipartFormParser::Part>());
        }
        return forms;
    }
    static QByteArray field(const QList<MultipartFormParser::Part>& parts, const QByteArray& name)
    {
        for (const auto& part : parts) {
            if (part.name == name)
                return part.body;
        }
        // A marker that differs from any real body, so a missing part cannot pass as an empty one.
        return "<absent>";
    }
    // Returns the file names of the parts that carry one, in form order.
    static QList<QByteArray> fileNames(const QList<MultipartFormParser::Part>& parts)
    {
        QList<QByteArray> names;
        for (const auto& part : parts) {
            if (part.fileName)
                names << *part.fileName;
        }
        return names;
    }
};

} // namespace

// A send needs a description that is not blank. A plain issue needs no files, but an import or
// opening issue needs at least one attachment. send() is called in every case and only sends when
// these rules hold.
TEST_F(GatewayBugReportViewModelTest, SubmittingNeedsADescriptionAndFilesForAnImportOrOpeningIssue)
{
    const QString file = writeFile(QStringLiteral("a.dcm"), "A");
    const struct {
        const char* name;
        QString description;
        bool duringImport;
        bool duringOpening;
        QStringList attachments;
        bool canSend;
    } cases[] = {
        {"empty description", "", false, false, {}, false},
        {"blank description", " \n\t ", false, false, {file}, false},
        {"a plain issue", "It broke", false, false, {}, true},
        {"an import issue without files", "It broke", true, false, {}, false},
        {"an opening issue without files", "It broke", false, true, {}, false},
        {"an import issue with a file", "It broke", true, false, {file}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own model, so switches and attachments from the previous case cannot
        // carry over.
        GatewayBugReportViewModel fresh(std::make_shared<BrvBugReportAPI>(), settings);
        fresh.setDescriptionText(c.description);
        fresh.setHappenedDuringImport(c.duringImport);
        fresh.setHappenedDuringOpening(c.duringOpening);
        fresh.addAttachments(c.attachments);
        EXPECT_EQ(fresh.canSend(), c.canSend);
        awaitTask(fresh.send());
        EXPECT_EQ(fresh.didSendSuccessfully(), c.canSend) << "send() checks again";
    }
    // Two of the cases are sendable, so exactly two forms reach the cloud.
    EXPECT_EQ(sentForms().size(), 2);
}

// Repeats are dropped both within one call and across calls, and the first position is kept: {a,
// b} then {b, c, c} gives {a, b, c}. An empty list changes nothing.
TEST_F(GatewayBugReportViewModelTest, AttachmentsKeepTheirOrderWithoutRepeats)
{
    const QString a = writeFile(QStringLiteral("a.dcm"), "A");
    const QString b = writeFile(QStringLiteral("b.dcm"), "B");
    const QString c = writeFile(QStringLiteral("c.dcm"), "C");
    model.addAttachments({a, b});
    model.addAttachments({b, c, c});
    EXPECT_EQ(model.attachments(), (QStringList{a, b, c}));
    model.addAttachments({});
    model.removeAttachment(b);
    EXPECT_EQ(model.attachments(), (QStringList{a, c}));
    model.removeAttachment(a);
    model.removeAttachment(c);
    model.setHappenedDuringOpening(true);
    model.setDescriptionText(QStringLiteral("x"));
    // With the opening switch on, removing the last file blocks sending even though a description
    // is set.
    EXPECT_FALSE(model.canSend()) << "the only file removed";
}

// The switches are sent as "True"/"False", and the description is trimmed at its ends only. Files
// are attached only while an import or opening switch is on; turning the switch off keeps the
// files in the form but sends none of them.
TEST_F(GatewayBugReportViewModelTest, TheReportCarriesTheSwitchesTheTrimmedDescriptionAndFilesOnlyWhenNeeded)
{
    const QString a = writeFile(QStringLiteral("a.dcm"), "A");
    const QString b = writeFile(QStringLiteral("b.dcm"), "B");
    const struct {
        const char* name;
        bool duringImport;
        QList<QByteArray> files;
    } cases[] = {
        {"an import issue sends the files", true, {"a.dcm", "b.dcm"}},
        {"switched off again: the files stay in the form, none sent", false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The same model serves both cases, so counting restarts here to see only this case's
        // form.
        firstRequest = server().requests().size();
        model.setReproducible(true);
        model.setHappenedDuringImport(true);
        // In the second case, a and b are added again; because repeats are dropped, the model
        // still holds two attachments at the check below.
        model.addAttachments({a, b});
        model.setHappenedDuringImport(c.duringImport);
        model.setDescriptionText(QStringLiteral("\n  Steps:\n1. open\n  "));
        awaitTask(model.send());
        ASSERT_TRUE(model.didSendSuccessfully());
        EXPECT_FALSE(model.isSending());
        ASSERT_EQ(sentForms().size(), 1);
        const auto parts = sentForms().first();
        EXPECT_EQ(field(parts, "IsReproducable"), "True");
        EXPECT_EQ(field(parts, "DidHappenDuringImport"), c.duringImport ? "True" : "False");
        EXPECT_EQ(field(parts, "DidHappenDuringOpening"), "False");
        EXPECT_EQ(field(parts, "Description"), "Steps:\n1. open") << "inner line breaks stay";
        EXPECT_EQ(field(parts, "DeviceId"), settings.deviceId().toUtf8());
        EXPECT_EQ(fileNames(parts), c.files);
        EXPECT_EQ(model.attachments().size(), 2);
        // Clears the success flag, so the next case's check on didSendSuccessfully reflects its
        // own send.
        model.dismissSuccess();
        EXPECT_FALSE(model.didSendSuccessfully());
    }
}

// A 500 keeps the description and leaves the report sendable, so Submit can send the whole report
// again. dismissFailure then clears the error.
TEST_F(GatewayBugReportViewModelTest, AFailedSendKeepsTheFormAndShowsTheErrorsOwnText)
{
    server().setDefaultReply(ScriptedReply::json(500, "{}"));
    model.setDescriptionText(QStringLiteral("It broke"));
    awaitTask(model.send());
    EXPECT_FALSE(model.didSendSuccessfully());
    EXPECT_FALSE(model.isSending());
    ASSERT_TRUE(model.errorMessage());
    EXPECT_EQ(model.descriptionText(), QStringLiteral("It broke"));
    EXPECT_TRUE(model.canSend()) << "Submit sends the whole report again";
    model.dismissFailure();
    EXPECT_FALSE(model.errorMessage());
}

TEST_F(GatewayBugReportViewModelTest, CancellingStopsTheUploadUnderWay)
{
    // The cloud stops reading early in a file larger than the connection's buffers: the report's last
    // byte is never written.
    ScriptedReply stopping;
    stopping.fault = ScriptedReply::Fault::stopReadingMidRequest;
    server().enqueue(stopping);
    model.setHappenedDuringImport(true);
    // 64 << 20 is 67,108,864 bytes, a sparse file much larger than the connection's buffers.
    model.addAttachments({home.writeSparseFile(QStringLiteral("large.dcm"), qint64(64) << 20)});
    model.setDescriptionText(QStringLiteral("It broke"));
    QCoro::Task<> sending = model.send();
    ASSERT_TRUE(model.isSending());
    // Before any byte is counted, the progress line shows sendingText, and canSend is false while
    // sending.
    EXPECT_EQ(model.progressText(), GatewayBugReportViewModel::sendingText);
    EXPECT_FALSE(model.canSend());
    // Waits until the progress text changes, which shows that some bytes have been counted as
    // sent.
    ASSERT_TRUE(eventually([this] { return model.progressText() != GatewayBugReportViewModel::sendingText; }))
        << "part of the report is on its way";
    model.cancelSending();
    awaitTask(std::move(sending));
    EXPECT_FALSE(model.isSending());
    EXPECT_FALSE(model.didSendSuccessfully());
    EXPECT_EQ(model.errorMessage(), QStringLiteral("Sending was cancelled. The report was not sent."));
}

// Once the cloud has the whole request and progress reads 100%, cancelSending no longer stops the
// send: the model waits for the reply, and the held 200 ends in success with no error.
TEST_F(GatewayBugReportViewModelTest, OnceTheLastByteIsWrittenTheReportIsNoLongerCancelledButAwaitsTheReply)
{
    ScriptedReply held = ScriptedReply::json(200, "{}");
    held.fault = ScriptedReply::Fault::holdUntilReleased;
    server().setDefaultReply(held);
    model.setDescriptionText(QStringLiteral("It broke"));
    QCoro::Task<> sending = model.send();
    // The server must have recorded one request beyond those seen before this test.
    ASSERT_TRUE(server().waitForRequests(static_cast<int>(firstRequest) + 1)) << "the cloud has the whole report";
    ASSERT_TRUE(eventually([this] { return model.progressText() == QStringLiteral("Sending files 100%"); }));
    model.cancelSending();
    QCoreApplication::processEvents();   // a cancel would act now, before the reply
    server().releaseHeldReplies();
    awaitTask(std::move(sending));
    EXPECT_EQ(model.errorMessage(), std::nullopt);
    EXPECT_TRUE(model.didSendSuccessfully());
    EXPECT_EQ(sentForms().size(), 1);
}

// progressText gives no line when the total is zero or negative. Otherwise the percentage is
// rounded and capped: 456 of 1000 gives 45.6, shown as 46%, and 1200 of 1000 gives 100%.
TEST_F(GatewayBugReportViewModelTest, TheProgressLineNeedsAKnownTotal)
{
    const struct {
        qint64 sent;
        qint64 total;
        std::optional<QString> text;
    } cases[] = {
        {0, 0, std::nullopt},
        {10, 0, std::nullopt},
        {10, -1, std::nullopt},
        {0, 1000, QStringLiteral("Sending files 0%")},
        {456, 1000, QStringLiteral("Sending files 46%")},
        {1000, 1000, QStringLiteral("Sending files 100%")},
        {1200, 1000, QStringLiteral("Sending files 100%")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.sent) + "/" + std::to_string(c.total));
        EXPECT_EQ(GatewayBugReportViewModel::progressText(c.sent, c.total), c.text);
    }
}
