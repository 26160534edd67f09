#include "BrivelGateway/SetupWizard/GatewaySetupWizardView.h"

#include "BrivelGateway/App/BrivelAuthViewModel.h"
#include "BrivelGateway/Events/NotificationNames.h"
#include "BrivelGateway/SetupWizard/GatewaySetupLocalFilesPage.h"
#include "BrivelGateway/SetupWizard/GatewaySetupStepRail.h"
#include "BrivelGateway/SetupWizard/GatewaySetupSummaryPDF.h"
#include "BrivelGateway/SetupWizard/GatewaySetupSummaryPage.h"
#include "BrivelGateway/SetupWizard/GatewaySetupWizardViewModel.h"
#include "tests/BrivelGateway/App/ScriptedCloudFixture.h"
#include "tests/BrivelGateway/App/StoreFixture.h"
#include "tests/BrivelGateway/Receive/ListenerSettingsForTests.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTimeZone>

#include <gtest/gtest.h>

using namespace std::chrono_literals;
using Step = GatewaySetupStep;

namespace {

const auto* const environment = ::testing::AddGlobalTestEnvironment(new CloudTestEnvironment);

// The window's content over a real store and the loopback cloud; its dialogs answer as the test says.
class GatewaySetupWizardViewTest : public ScriptedCloudFixture<StoreFixture> {
protected:
    BrivelAuthViewModel auth{settings, notifications};
    QTemporaryDir scratch;
    std::optional<QString> folderAnswer;
    std::optional<QString> saveAnswer;
    QStringList offeredNames;
    int completions = 0;
    int dismissals = 0;
    const QDateTime exportedAt = QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7), Qt::UTC);

    void SetUp() override
    {
        ScriptedCloudFixture<StoreFixture>::SetUp();
        QTcpServer server;
        ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
        saveListenerForTests(defaults, server.serverPort());
    }
    void TearDown() override
    {
        store->listenerService().stopListening();
        ScriptedCloudFixture<StoreFixture>::TearDown();
    }

    std::unique_ptr<GatewaySetupWizardView> makeView(bool blocking)
    {
        auto model = std::make_unique<GatewaySetupWizardViewModel>(
            GatewaySetupWizardViewModel::Services{settings, *store, auth},
            GatewaySetupWizardViewModel::Options{1h, {}});
        GatewaySetupWizardView::Options options{
            .brivelMDAppStoreURL = QUrl(QStringLiteral("https://example.invalid/brivel-md")),
            .isBlockingPresentation = blocking,
            .onCompleted = [this] { ++completions; },
            .onDismissRequested = [this] { ++dismissals; },
            .chooseFolder = [this](const QString&) { return folderAnswer; },
            .chooseSaveLocation =
                [this](QWidget*, const QString& name) {
                    offeredNames << name;
                    return saveAnswer;
                },
            .now = [this] { return exportedAt; },
        };
        auto view = std::make_unique<GatewaySetupWizardView>(std::move(model), auth, notifications, options);
        view->resize(1040, 700);
        return view;
    }
};

TEST(GatewaySetupStepRailTest, ProgressRunsFromNothingToTheWholeTrack)
{
    EXPECT_EQ(GatewaySetupStepRail::trackHeight(), 232);
    EXPECT_EQ(GatewaySetupStepRail::progressHeight(0), 0);
    EXPECT_EQ(GatewaySetupStepRail::progressHeight(2), 116);
    EXPECT_EQ(GatewaySetupStepRail::progressHeight(4), 232);
    EXPECT_EQ(GatewaySetupStepRail::progressBarWidth(200, 0), 40);
    EXPECT_EQ(GatewaySetupStepRail::progressBarWidth(20, 0), 6);   // never narrower than 6
    EXPECT_EQ(GatewaySetupStepRail::progressBarWidth(200, 4), 200);
    EXPECT_EQ(GatewaySetupStepRail::progressText(0), QStringLiteral("Step 1 of 5"));
    EXPECT_EQ(GatewaySetupStepRail::progressText(4), QStringLiteral("Step 5 of 5"));
}

TEST_F(GatewaySetupWizardViewTest, FooterFollowsThePresentationAndTheStep)
{
    auto blocking = makeView(true);
    EXPECT_EQ(blocking->closeButton(), nullptr);
    auto closable = makeView(false);
    ASSERT_NE(closable->closeButton(), nullptr);
    EXPECT_EQ(closable->closeButton()->text(), QStringLiteral("Close"));
    closable->closeButton()->click();
    EXPECT_EQ(dismissals, 1);

    EXPECT_FALSE(closable->backButton()->isEnabled());   // nothing before the welcome page
    EXPECT_EQ(closable->primaryButton()->text(), QStringLiteral("Continue"));
    EXPECT_EQ(closable->titleLabel()->text(), QStringLiteral("Welcome"));
    EXPECT_EQ(closable->taskIdentifier(), QStringLiteral("0-signed_out"));
    closable->primaryButton()->click();
    EXPECT_EQ(closable->viewModel().step(), Step::listener);
    EXPECT_EQ(closable->titleLabel()->text(), QStringLiteral("DIMSE Listener"));
    EXPECT_TRUE(closable->backButton()->isEnabled());
    EXPECT_EQ(closable->rail()->step(), Step::listener);

    closable->viewModel().setStep(Step::summary);
    EXPECT_EQ(closable->primaryButton()->text(), QStringLiteral("Finish Setup"));
    EXPECT_FALSE(closable->exportButton()->isHidden());
    closable->viewModel().setStep(Step::localFiles);
    EXPECT_TRUE(closable->exportButton()->isHidden());
}

TEST_F(GatewaySetupWizardViewTest, TermsRequiredMovesToTheAccountStep)
{
    auto view = makeView(true);
    view->viewModel().setStep(Step::listener);
    notifications.post(NotificationNames::brivelCloudTermsRequired);
    EXPECT_EQ(view->viewModel().step(), Step::brivelAccount);
    EXPECT_EQ(view->taskIdentifier(), QStringLiteral("3-signed_out"));
}

TEST_F(GatewaySetupWizardViewTest, FolderChooserCancelKeepsAndConfirmChangesTheFolder)
{
    auto view = makeView(true);
    GatewaySetupLocalFilesPage& page = *view->localFilesPage();
    const QString before = page.folderLine()->text();

    folderAnswer = std::nullopt;   // cancelled
    page.chooseFolderNow();
    EXPECT_EQ(page.folderLine()->text(), before);

    folderAnswer = scratch.path();
    page.chooseFolderNow();
    EXPECT_EQ(view->viewModel().destinationFolderPath(), scratch.path());
    EXPECT_EQ(page.folderLine()->text(), scratch.path());

    page.useDefaultFolder();
    EXPECT_TRUE(view->viewModel().destinationFolderPath().isEmpty());
    EXPECT_EQ(page.folderLine()->text(), before);
}

TEST_F(GatewaySetupWizardViewTest, SummaryExportWritesThePDFOrSaysWhyNot)
{
    auto view = makeView(false);
    view->viewModel().setStep(Step::summary);

    // Cancelled: no message, the button usable again.
    saveAnswer = std::nullopt;
    view->exportSummaryPDF();
    EXPECT_TRUE(view->exportMessage().isEmpty());
    EXPECT_FALSE(view->isExportingSummaryPDF());
    EXPECT_TRUE(view->exportButton()->isEnabled());
    ASSERT_EQ(offeredNames.size(), 1);
    // The offered name and the time inside the file are the same instant.
    EXPECT_EQ(offeredNames.first(), QStringLiteral("BrivelGateway-SetupSummary-20260304-050607.pdf"));

    const QString path = scratch.filePath(offeredNames.first());
    saveAnswer = path;
    view->exportSummaryPDF();
    EXPECT_EQ(view->exportMessage(), QStringLiteral("Setup summary exported to ") + path);
    EXPECT_FALSE(view->exportMessageIsError());
    EXPECT_EQ(view->summaryPage()->exportMessageLine()->text(), view->exportMessage());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.read(5).startsWith("%PDF"));
    file.close();

    // The text a reader takes out of the file is the summary's.
    const QString pdftotext = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    if (!pdftotext.isEmpty()) {
        QProcess process;
        process.start(pdftotext, {QStringLiteral("-layout"), path, QStringLiteral("-")});
        ASSERT_TRUE(process.waitForFinished(30000));
        const QString text = QString::fromUtf8(process.readAllStandardOutput());
        for (const GatewaySetupSummaryRow& row : view->viewModel().summaryRows())
            EXPECT_TRUE(text.contains(row.title)) << row.title.toStdString();
    }

    // A folder that does not exist: the reason, flagged, and no file.
    const QString missing = scratch.filePath(QStringLiteral("missing/summary.pdf"));
    saveAnswer = missing;
    view->exportSummaryPDF();
    EXPECT_TRUE(view->exportMessage().startsWith(QStringLiteral("Export failed: ")));
    EXPECT_GT(view->exportMessage().size(), QStringLiteral("Export failed: ").size());
    EXPECT_TRUE(view->exportMessageIsError());
    EXPECT_FALSE(QFileInfo::exists(missing));
}

TEST(GatewaySetupSummaryPDFTest, LongSummariesGoOnFurtherPages)
{
    QStringList lines;
    for (int index = 0; index < 200; ++index)
        lines << QStringLiteral("Line %1 of a long summary").arg(index);
    QString failure;
    const QByteArray bytes = GatewaySetupSummaryPDF::data(lines.join(QLatin1Char('\n')), failure);
    ASSERT_FALSE(bytes.isEmpty()) << failure.toStdString();
    EXPECT_TRUE(failure.isEmpty());
    // A4 in points, one page object per page: 200 lines of 11 points need more than one.
    const qsizetype box = bytes.indexOf("/MediaBox");
    ASSERT_GE(box, 0);
    EXPECT_TRUE(bytes.mid(box, 40).contains("595")) << bytes.mid(box, 40).toStdString();
    EXPECT_TRUE(bytes.mid(box, 40).contains("842")) << bytes.mid(box, 40).toStdString();
    EXPECT_GE(bytes.count("/MediaBox"), 2);
}

} // namespace
