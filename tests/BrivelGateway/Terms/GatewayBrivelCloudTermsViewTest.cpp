/*
 * Shows GatewayBrivelCloudTermsView over terms fetched from a server whose handler answers any
 * path ending in /status with required version 7, and every other path with terms carrying the
 * fixture's text. The tests check that Accept is enabled at once for short text but only after
 * scrolling to the bottom for long text, and that showing the sheet again asks for reading again.
 * They also check that Escape leaves the sheet open and that a coordinator reset closes it.
 */
#include "BrivelGateway/Terms/GatewayBrivelCloudTermsView.h"

#include "BrivelAPI/Common/NetworkSettings.h"
#include "BrivelAPI/api/BrivelCloudTermsAPI/BrvBrivelCloudTermsAPI.h"
#include "BrivelGateway/Terms/GatewayBrivelCloudTermsCoordinator.h"

#include "tests/support/AwaitTask.h"
#include "tests/support/CloudTestEnvironment.h"

#include <QApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeyEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QTextBrowser>

#include <gtest/gtest.h>

namespace {

const auto* const gatewayBrivelCloudTermsViewTestEnvironment = ::testing::AddGlobalTestEnvironment(new CloudTestEnvironment);

class GatewayBrivelCloudTermsViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        NetworkSettings::setToken(QStringLiteral("token-1"));
        CloudTestEnvironment::server().setHandler([this](const RecordedRequest& request) {
            if (request.target.endsWith("/status"))
                return ScriptedReply::json(200, R"({"requiresAcceptance": true, "requiredVersion": "7"})");
            // The body reads the text member when each request arrives, so a test sets text before
            // present() fetches the terms.
            const QJsonObject body{
                {"version", "7"}, {"publishedAt", "2025-01-01T00:00:00Z"}, {"text", text}, {"isActive", true}};
            return ScriptedReply::json(200, QJsonDocument(body).toJson());
        });
    }
    void TearDown() override { CloudTestEnvironment::server().setHandler({}); }

    // Finds a button by its visible title; a missing one records a failure and returns null, which
    // the callers assert against.
    QPushButton* button(GatewayBrivelCloudTermsView& view, const QString& title)
    {
        for (QPushButton* candidate : view.findChildren<QPushButton*>()) {
            if (candidate->text() == title)
                return candidate;
        }
        ADD_FAILURE() << "no button " << title.toStdString();
        return nullptr;
    }
    // Shows the sheet over fetched terms and lets it lay out.
    void present(GatewayBrivelCloudTermsView& view)
    {
        awaitTask(coordinator.checkStatus());
        ASSERT_TRUE(coordinator.showTerms());
        // The sheet is sized to its minimum, so the expectations about scrolling are taken at that
        // size.
        view.resize(GatewayBrivelCloudTermsView::minimumWidth, GatewayBrivelCloudTermsView::minimumHeight);
        view.show();
        QApplication::processEvents();
    }

    QString text;
    GatewayBrivelCloudTermsCoordinator coordinator;
};

} // namespace

TEST_F(GatewayBrivelCloudTermsViewTest, AcceptWaitsUntilTheEndOfALongTextIsInView)
{
    const struct {
        const char* name;
        QString text;
        bool enabledAtOnce;
    } cases[] = {
        {"short", QStringLiteral("Short **terms**."), true},
        {"long", QStringLiteral("Clause.\n").repeated(400), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        text = c.text;
        // Empty callbacks: these tests watch only the buttons and visibility, not what an answer
        // triggers.
        GatewayBrivelCloudTermsView view(coordinator, {}, {});
        present(view);
        QPushButton* accept = button(view, QStringLiteral("Accept"));
        ASSERT_TRUE(accept);
        EXPECT_EQ(accept->isEnabled(), c.enabledAtOnce);
        auto* browser = view.findChild<QTextBrowser*>();
        ASSERT_TRUE(browser);
        // Moving the scroll bar to its maximum brings the end of the text into view, which must
        // enable Accept.
        browser->verticalScrollBar()->setValue(browser->verticalScrollBar()->maximum());
        EXPECT_TRUE(accept->isEnabled());

        view.hide();
        view.show();   // presented again: read again
        EXPECT_EQ(accept->isEnabled(), c.enabledAtOnce);
        // Reset between cases, so the next present() starts from a check that shows the terms
        // again.
        coordinator.reset();
    }
}

TEST_F(GatewayBrivelCloudTermsViewTest, TheUserCannotDismissItAndItClosesWithTheTerms)
{
    text = QStringLiteral("Terms");
    GatewayBrivelCloudTermsView view(coordinator, {}, {});
    present(view);
    // Escape is sent straight to the sheet; it must stay visible, because only the coordinator
    // closes it.
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(&view, &escape);
    EXPECT_TRUE(view.isVisible());
    coordinator.reset();
    EXPECT_FALSE(view.isVisible());
}
