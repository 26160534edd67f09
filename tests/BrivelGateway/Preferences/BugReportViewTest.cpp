/*
 * Tests the "Report a Bug" form as built by GatewayBugReportWindowController, against the scripted
 * server of the cloud environment. Submit needs a description, plus at least one attached file
 * when the issue happened during import. While sending, the form shows progress, and Close waits.
 * Cancel stops the upload only until the last byte is written. OK on the sent alert closes the
 * window. The controller's factory builds a new model and view each time the window is shown,
 * counts closes and answers the file chooser with chosenFiles.
 */
#include "BrivelGateway/Preferences/BugReportView.h"

#include "BrivelAPI/api/BugReportAPI/BrvBugReportAPI.h"
#include "BrivelGateway/Shell/GatewayBugReportWindowController.h"
#include "BrivelGateway/Settings/Settings.h"
#include "KorUtils/PropertyWrappers/UserDefaults.h"
#include "tests/support/CloudTestEnvironment.h"
#include "tests/support/Eventually.h"
#include "tests/support/TestHome.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Registers the same cloud environment, with its shared scripted server, for this test binary.
const auto* const bugReportViewTestEnvironment = ::testing::AddGlobalTestEnvironment(new CloudTestEnvironment);

// The form in the "Report a Bug" window, with a file chooser the test answers.
class BugReportViewTest : public ::testing::Test {
protected:
    TestHome home;
    UserDefaults defaults{home.filePath(QStringLiteral("defaults.json"))};
    Settings settings{defaults};
    QStringList chosenFiles;
    int closes = 0;
    // The factory wraps the controller's close callback so that each close the form asks for is
    // counted before the window closes.
    GatewayBugReportWindowController controller{[this](std::function<void()> onClose) -> std::unique_ptr<QWidget> {
        // A fresh model for each window is what lets a reopened window start empty.
        auto model = std::make_unique<GatewayBugReportViewModel>(std::make_shared<BrvBugReportAPI>(), settings);
        return std::make_unique<BugReportView>(
            std::move(model),
            [this, onClose] {
                ++closes;
                onClose();
            },
            [this](QWidget&) { return chosenFiles; });
    }};
    BugReportView* form = nullptr;

    void SetUp() override
    {
        // Shows the window so there is a form to look up; both the window and the form are
        // asserted to exist.
        controller.show();
        ASSERT_TRUE(controller.window());
        form = controller.window()->findChild<BugReportView*>();
        ASSERT_TRUE(form);
    }
    // Restores the server's default reply, because a test replaces it with a held reply.
    void TearDown() override { CloudTestEnvironment::server().setDefaultReply(ScriptedReply::json(200, "{}")); }

    template <typename T>
    T* control(const QString& text) const
    {
        for (T* found : form->findChildren<T*>()) {
            if (found->text() == text)
                return found;
        }
        return nullptr;
    }
    bool shows(const QString& text) const
    {
        for (QLabel* label : form->findChildren<QLabel*>()) {
            if (label->text() == text && label->isVisibleTo(form))
                return true;   // rows replaced a moment ago may still be around, hidden
        }
        return false;
    }
    QString writeFile(const QString& name)
    {
        // Writes a single byte so the file exists with content, and returns its full path for the
        // chooser.
        QFile file(home.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("x");
        return file.fileName();
    }
    QMessageBox* shownAlert() const
    {
        QMessageBox* alert = nullptr;
        // Polls until a message box under the form is visible. If that never happens, the last box
        // found, or null, is returned.
        eventually([&] {
            alert = form->findChild<QMessageBox*>();
            return alert && alert->isVisible();
        });
        return alert;
    }
};

} // namespace

TEST_F(BugReportViewTest, AnImportIssueAsksForFilesBeforeItCanBeSubmitted)
{
    EXPECT_EQ(controller.window()->windowTitle(), QStringLiteral("Report a Bug"));
    EXPECT_TRUE(shows(QStringLiteral("Feedback Assistant"))) << "the form's heading";
    auto* submit = control<QPushButton>(QStringLiteral("Submit"));
    ASSERT_TRUE(submit);
    EXPECT_FALSE(submit->isEnabled()) << "no description yet";
    EXPECT_FALSE(shows(QStringLiteral("No files attached.")));
    form->findChild<QPlainTextEdit*>()->setPlainText(QStringLiteral("It broke"));
    EXPECT_TRUE(submit->isEnabled());

    control<QCheckBox>(QStringLiteral("Happened during import"))->click();
    EXPECT_TRUE(shows(QStringLiteral("No files attached.")));
    EXPECT_FALSE(submit->isEnabled());

    // A name containing "<b>" checks that the file row shows the text literally, not as rich text.
    chosenFiles = {writeFile(QStringLiteral("<b>study.dcm"))};
    control<QPushButton>(QStringLiteral("Attach Files…"))->click();
    EXPECT_TRUE(shows(QStringLiteral("<b>study.dcm"))) << "a file's name is plain text";
    EXPECT_TRUE(submit->isEnabled());

    // Removing the only file brings the empty-list text back and disables Submit again.
    control<QPushButton>(QStringLiteral("Remove"))->click();
    EXPECT_TRUE(shows(QStringLiteral("No files attached.")));
    EXPECT_FALSE(submit->isEnabled());
}

TEST_F(BugReportViewTest, WhileSendingTheRowShowsProgressAndCloseWaits)
{
    // The cloud stops reading early in a file larger than the connection's buffers: the report's
    // last byte is never written, so the upload can still be stopped.
    ScriptedReply stopping;
    stopping.fault = ScriptedReply::Fault::stopReadingMidRequest;
    CloudTestEnvironment::server().enqueue(stopping);
    control<QCheckBox>(QStringLiteral("Happened during import"))->click();
    // 64 shifted left by 20 is 67,108,864 bytes, a sparse file large enough that the stopped
    // reading blocks the upload before its end.
    chosenFiles = {home.writeSparseFile(QStringLiteral("large.dcm"), qint64(64) << 20)};
    control<QPushButton>(QStringLiteral("Attach Files…"))->click();
    form->findChild<QPlainTextEdit*>()->setPlainText(QStringLiteral("It broke"));
    control<QPushButton>(QStringLiteral("Submit"))->click();
    // While sending, both Close and Submit are disabled.
    EXPECT_FALSE(control<QPushButton>(QStringLiteral("Close"))->isEnabled());
    EXPECT_FALSE(control<QPushButton>(QStringLiteral("Submit"))->isEnabled());
    // The progress text moves away from the generic sending text once the upload reports its
    // share, and the form shows that text.
    EXPECT_TRUE(eventually([this] { return form->model().progressText() != GatewayBugReportViewModel::sendingText; }))
        << "the upload reports its share";
    EXPECT_TRUE(shows(form->model().progressText()));
    auto* cancel = control<QPushButton>(QStringLiteral("Cancel"));
    ASSERT_TRUE(cancel && cancel->isVisibleTo(form)) << "the upload can be stopped from the form";
    EXPECT_TRUE(cancel->isEnabled());
    // Cancelling ends in the "Failed to Send" alert, and the Cancel button is hidden again.
    cancel->click();
    QMessageBox* alert = shownAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->text(), QStringLiteral("Failed to Send"));
    EXPECT_EQ(alert->informativeText(), QStringLiteral("Sending was cancelled. The report was not sent."));
    EXPECT_FALSE(cancel->isVisibleTo(form));
    // Dismissing the alert clears the error but keeps the window open with the description
    // entered.
    alert->buttons().first()->click();
    EXPECT_FALSE(form->model().errorMessage());
    EXPECT_EQ(closes, 0) << "the form stays with what was entered";
    EXPECT_EQ(form->model().descriptionText(), QStringLiteral("It broke"));
}

TEST_F(BugReportViewTest, OnceTheCloudHasTheWholeReportCancelIsDisabledAndTheFormWaitsForTheReply)
{
    ScriptedReply held = ScriptedReply::json(200, "{}");
    // The server receives the request but holds its reply until releaseHeldReplies is called.
    held.fault = ScriptedReply::Fault::holdUntilReleased;
    CloudTestEnvironment::server().setDefaultReply(held);
    // The request count is taken first so that only this test's request is counted.
    const qsizetype before = CloudTestEnvironment::server().requests().size();
    form->findChild<QPlainTextEdit*>()->setPlainText(QStringLiteral("It broke"));
    control<QPushButton>(QStringLiteral("Submit"))->click();
    ASSERT_TRUE(CloudTestEnvironment::server().waitForRequests(static_cast<int>(before) + 1));
    // Progress reaches 100% once the whole report has been written.
    ASSERT_TRUE(eventually([this] { return shows(QStringLiteral("Sending files 100%")); }));
    auto* cancel = control<QPushButton>(QStringLiteral("Cancel"));
    ASSERT_TRUE(cancel);
    EXPECT_TRUE(eventually([cancel] { return !cancel->isEnabled(); })) << "the last byte is written";
    // Tries both the button and the model's own cancel. After the queued events run, sending must
    // still be waiting for the reply.
    QTest::mouseClick(cancel, Qt::LeftButton);
    form->model().cancelSending();
    QCoreApplication::processEvents();   // a cancel would act now, before the reply
    EXPECT_TRUE(form->model().isSending()) << "waiting for the reply";
    EXPECT_FALSE(control<QPushButton>(QStringLiteral("Close"))->isEnabled());

    // Releasing the held reply completes the send. Exactly one request shows that the attempted
    // cancels did not cause another one.
    CloudTestEnvironment::server().releaseHeldReplies();
    QMessageBox* alert = shownAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->text(), QStringLiteral("Bug Report Sent"));
    EXPECT_EQ(alert->informativeText(), QStringLiteral("Report has been sent successfully."));
    EXPECT_EQ(CloudTestEnvironment::server().requests().size(), before + 1) << "one report";
}

TEST_F(BugReportViewTest, OkOnTheSentAlertClosesTheWindowAndTheNextOneStartsEmpty)
{
    form->findChild<QPlainTextEdit*>()->setPlainText(QStringLiteral("It broke"));
    // Ticks a box so the test can check that the next window starts unticked.
    control<QCheckBox>(QStringLiteral("Issue is reproducible"))->click();
    control<QPushButton>(QStringLiteral("Submit"))->click();
    QMessageBox* alert = shownAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->text(), QStringLiteral("Bug Report Sent"));
    EXPECT_EQ(alert->informativeText(), QStringLiteral("Report has been sent successfully."));
    // OK on the sent alert calls the close callback once and hides the window.
    alert->buttons().first()->click();
    EXPECT_EQ(closes, 1);
    EXPECT_FALSE(controller.window()->isVisible());

    // Showing the window again builds a new form, so the pointer is looked up again.
    controller.show();
    form = controller.window()->findChild<BugReportView*>();
    ASSERT_TRUE(form);
    EXPECT_TRUE(form->model().descriptionText().isEmpty());
    EXPECT_FALSE(control<QCheckBox>(QStringLiteral("Issue is reproducible"))->isChecked());
}
