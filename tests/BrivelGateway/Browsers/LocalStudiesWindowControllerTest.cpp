/*
 * Tests the controller that shows the local studies window. Showing a window that is already open
 * brings back the same window and screen, keeping selection and skipping a new load. Closing the
 * window drops it from the controller at once, so the next show builds a fresh window whose new
 * screen loads again. The helpers find the table view inside the current window, and loaded holds
 * once that screen has finished a load.
 */
#include "BrivelGateway/Browsers/LocalStudiesWindowController.h"

#include "BrivelGateway/Browsers/BrivelGatewayLocalStudyTableView.h"
#include "BrivelGateway/Browsers/LocalStudiesScreenModel.h"
#include "tests/BrivelGateway/Browsers/LocalBrowserFixture.h"
#include "tests/support/Eventually.h"

#include <QPointer>

namespace {

class LocalStudiesWindowControllerTest : public LocalBrowserFixture {
protected:
    std::unique_ptr<LocalStudiesWindowController> controller =
        std::make_unique<LocalStudiesWindowController>(LocalStudiesWindowController::screen(services()));

    void TearDown() override
    {
        controller.reset();
        // Runs the deleteLater calls still queued, so windows the controller let go of are
        // destroyed before the base waits for the workers.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        LocalBrowserFixture::TearDown();
    }
    BrivelGatewayLocalStudyTableView* screen() const
    {
        return controller->window() ? controller->window()->findChild<BrivelGatewayLocalStudyTableView*>() : nullptr;
    }
    bool loaded() const
    {
        return screen() && screen()->model().viewModel().lastUpdatedAt() && !screen()->model().viewModel().isLoading();
    }
};

} // namespace

TEST_F(LocalStudiesWindowControllerTest, ShowingAnOpenWindowBringsItForwardWithoutLoadingAgain)
{
    // Imported before the first show, so the first load already lists it.
    importStudy(QStringLiteral("1.2.826.1"), QStringLiteral("Alpha^Ann"));
    controller->show();
    QWidget* window = controller->window();
    ASSERT_TRUE(window);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Local Studies"));
    EXPECT_EQ(window->size(), QSize(1200, 700));
    ASSERT_TRUE(eventually([this] { return loaded(); }));
    EXPECT_EQ(screen()->model().viewModel().allRows().size(), 1);
    screen()->model().setSelectedIDs({QStringLiteral("1.2.826.1")});

    controller->show();
    EXPECT_EQ(controller->window(), window);
    // Still one clock read: the second show loaded nothing.
    EXPECT_EQ(clockReads, 1);
    EXPECT_EQ(screen()->model().selectedIDs().size(), 1) << "the screen keeps its state";
}

TEST_F(LocalStudiesWindowControllerTest, AClosedWindowIsForgottenAtOnceAndTheNextShowBuildsAFreshOne)
{
    controller->show();
    ASSERT_TRUE(eventually([this] { return loaded(); }));
    // A QPointer turns null when the window is destroyed, which the last check waits for after the
    // close.
    QPointer<QWidget> first = controller->window();
    screen()->model().viewModel().setSearchText(QStringLiteral("something"));

    first->close();
    EXPECT_FALSE(controller->window()) << "forgotten while it closes";
    controller->show();
    ASSERT_TRUE(controller->window());
    EXPECT_NE(controller->window(), first.data());
    EXPECT_TRUE(controller->window()->isVisible());
    // The empty search shows that the screen is new and not the closed one's.
    EXPECT_TRUE(screen()->model().viewModel().searchText().isEmpty());
    ASSERT_TRUE(eventually([this] { return loaded(); }));
    EXPECT_EQ(clockReads, 2) << "the new screen loads";
    EXPECT_TRUE(eventually([&first] { return first.isNull(); })) << "the closed window is gone";
}
