/*
 * Tests the DashboardView widget shown at 1180 by 860. The Dashboard and Logs tabs and View Logs
 * must switch the current screen and its visible subtitle. The layout must give extra height to
 * the transfer chart card while keeping a 900 by 740 minimum. The sign-in sheet presenter must be
 * called once each time the shared flag is raised. Against a scripted cloud, a long failure
 * message must take its room from the chart without any widgets overlapping. The button and shows
 * helpers match only visible widgets, so controls and labels on the hidden screen are ignored.
 */
#include "BrivelGateway/Dashboard/DashboardView.h"

#include "BrivelGateway/App/GatewayAppState.h"
#include "BrivelGateway/Dashboard/DashboardTabButton.h"
#include "BrivelGateway/Dashboard/DashboardViewModel.h"
#include "BrivelGateway/Dashboard/ListenerCard.h"
#include "BrivelGateway/Dashboard/StatusCard.h"
#include "BrivelGateway/Dashboard/TransferLineChart.h"
#include "BrivelGateway/Dashboard/TransferTrendCard.h"
#include "tests/BrivelGateway/App/ScriptedCloudFixture.h"
#include "tests/BrivelGateway/Dashboard/DashboardServicesFixture.h"
#include "tests/support/Eventually.h"
#include "tests/support/CloudTestEnvironment.h"

#include <QAbstractButton>
#include <QLabel>

#include <gtest/gtest.h>

namespace {

// gtest takes ownership of the environment and sets it up for the whole test binary; the pointer
// is kept only so the call runs during static initialisation.
const auto* const dashboardViewTestEnvironment = ::testing::AddGlobalTestEnvironment(new CloudTestEnvironment);

class DashboardViewTest : public DashboardServicesFixture {
protected:
    int sheetsPresented = 0;
    std::unique_ptr<DashboardView> view;

    void SetUp() override
    {
        DashboardServicesFixture::SetUp();
        // The presenter callback only counts how many sheets were put up.
        view = std::make_unique<DashboardView>(services(), [this](QWidget&) { ++sheetsPresented; });
        view->resize(1180, 860);
        // The view is shown so that isVisible and the laid-out geometry are real when the tests
        // read them.
        view->show();
    }
    void TearDown() override
    {
        view.reset();
        DashboardServicesFixture::TearDown();
    }

    QAbstractButton* button(const QString& text) const
    {
        // findChildren searches the whole widget tree under the view, and the first visible button
        // whose text matches exactly is returned.
        for (QAbstractButton* found : view->findChildren<QAbstractButton*>()) {
            if (found->text() == text && found->isVisible())
                return found;
        }
        return nullptr;
    }
    bool shows(const QString& text) const
    {
        for (const QLabel* label : view->findChildren<QLabel*>()) {
            if (label->text() == text && label->isVisible())
                return true;
        }
        return false;
    }
};

TEST_F(DashboardViewTest, TheTabsAndViewLogsMoveBetweenTheTwoScreens)
{
    // The overview widget is kept so that later steps can tell the screens apart by comparing
    // pointers.
    QWidget* overview = view->currentScreen();
    ASSERT_NE(overview, nullptr);
    EXPECT_TRUE(shows(QStringLiteral("Operational overview")));
    ASSERT_NE(button(QStringLiteral("Dashboard")), nullptr);
    EXPECT_TRUE(button(QStringLiteral("Dashboard"))->isChecked());
    EXPECT_FALSE(button(QStringLiteral("Logs"))->isChecked());

    const struct {
        const char* pressed;
        bool logs;
    } steps[] = {{"View Logs", true}, {"Dashboard", false}, {"Logs", true}, {"Logs", true}, {"Dashboard", false}};
    for (const auto& step : steps) {
        SCOPED_TRACE(step.pressed);
        QAbstractButton* pressed = button(QString::fromLatin1(step.pressed));
        ASSERT_NE(pressed, nullptr);
        pressed->click();
        // Any screen other than the saved overview counts as the logs screen.
        EXPECT_EQ(view->currentScreen() != overview, step.logs);
        EXPECT_TRUE(shows(step.logs ? QStringLiteral("Transfer event logs") : QStringLiteral("Operational overview")));
        EXPECT_EQ(button(QStringLiteral("Logs"))->isChecked(), step.logs);
        EXPECT_EQ(button(QStringLiteral("Dashboard"))->isChecked(), !step.logs);
    }
}

TEST_F(DashboardViewTest, ExtraHeightGoesToTheChartAndTheContentNeverShrinksBelowItsLeast)
{
    // The least size is checked exactly, in pixels.
    EXPECT_EQ(view->minimumSize(), QSize(900, 740));
    auto* chart = view->findChild<TransferTrendCard*>();
    auto* listener = view->findChild<ListenerCard*>();
    ASSERT_NE(chart, nullptr);
    ASSERT_NE(listener, nullptr);
    const int chartHeight = chart->height();
    const int cardHeight = listener->height();
    view->resize(1180, 1060);
    // Processes events so the layout applies the resize before heights are read.
    QCoreApplication::processEvents();
    // All 200 extra pixels, from 860 to 1060, are expected to go to the chart card, while the
    // listener card keeps its height.
    EXPECT_EQ(chart->height(), chartHeight + 200);
    EXPECT_EQ(listener->height(), cardHeight);
}

TEST_F(DashboardViewTest, TheSignInSheetComesUpOnceEachTimeTheStateAsksForIt)
{
    GatewayPrompts& prompts = *appState.prompts();
    prompts.setShowSignInSheet(true);
    EXPECT_EQ(sheetsPresented, 1);
    prompts.setUpdateBannerMessage(QStringLiteral("A change of another prompt"));
    // The flag is still up here, so a change to a different prompt must not call the presenter
    // again.
    EXPECT_EQ(sheetsPresented, 1) << "a sheet that is up is not put up again";
    prompts.setShowSignInSheet(false);   // the sheet closed itself
    // Lowering the flag and raising it again counts as a new request, so the presenter is called a
    // second time.
    prompts.setShowSignInSheet(true);
    EXPECT_EQ(sheetsPresented, 2);
}

// The dashboard over a cloud that answers as each test scripts it.
class DashboardViewCloudTest : public ScriptedCloudFixture<DashboardServicesFixture> {};

TEST_F(DashboardViewCloudTest, ACloudFailureExplainedAtLengthTakesItsRoomFromTheChartAndNothingOverlaps)
{
    // The scripted cloud answers pings with a failure, and the helper returns the message that
    // failure carries.
    const QString message = failPingsWithALongExplanation();
    signInAs(QStringLiteral("Clinic"));
    DashboardView view(services(), [](QWidget&) {});
    view.resize(1180, 860);
    view.show();
    // The failure text is looked up by its object name, lastChecked.
    auto* failure = view.findChild<QLabel*>(QStringLiteral("lastChecked"));
    ASSERT_NE(failure, nullptr);
    // Measures how tall the message is when wrapped at the label's current width. TextWrapAnywhere
    // also breaks long words, and 10000 only gives the measurement room to grow.
    const auto needed = [failure, &message] {
        return failure->fontMetrics()
            .boundingRect(QRect(0, 0, failure->width(), 10000), Qt::TextWordWrap | Qt::TextWrapAnywhere, message)
            .height();
    };
    // Polls until the message has arrived and the label is tall enough to hold all of it.
    ASSERT_TRUE(eventually([&] { return failure->text() == message && failure->height() >= needed(); }))
        << failure->height() << " high for " << needed() << ": " << failure->text().toStdString();

    // The rows of the overview, and the rows inside the chart's card, each below the one before it.
    const auto placeIn = [&view](const QWidget* widget) { return QRect(widget->mapTo(&view, QPoint(0, 0)), widget->size()); };
    auto* statusCard = view.findChild<StatusCard*>();
    auto* trend = view.findChild<TransferTrendCard*>();
    auto* chart = view.findChild<TransferLineChart*>();
    ASSERT_TRUE(statusCard && trend && chart);
    EXPECT_LE(placeIn(statusCard).bottom(), placeIn(trend).top());
    // The last button whose text matches is kept, with no check for visibility.
    QAbstractButton* manualUpload = nullptr;
    for (QAbstractButton* found : view.findChildren<QAbstractButton*>()) {
        if (found->text() == QStringLiteral("Manual Upload"))
            manualUpload = found;
    }
    ASSERT_NE(manualUpload, nullptr);
    // The chart card must end above the Manual Upload button.
    EXPECT_LE(placeIn(trend).bottom(), placeIn(manualUpload).top());
    // Even with the long message, the chart keeps at least its least height.
    EXPECT_GE(chart->height(), TransferTrendCard::chartLeastHeight);
    // Only the trend card's direct children are compared. Each pair of visible rows is checked in
    // both orders.
    const QList<QWidget*> rows = trend->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    for (const QWidget* row : rows) {
        for (const QWidget* other : rows) {
            if (row != other && row->isVisible() && other->isVisible()) {
                EXPECT_FALSE(row->geometry().intersects(other->geometry()))
                    << row->metaObject()->className() << " over " << other->metaObject()->className();
            }
        }
    }
}

} // namespace
