/*
 * Checks how the window controllers create, reuse and drop their windows. Each controller builds
 * its window and content view only on the first show, and showing again while the window is
 * visible brings back the same one. For preferences, bug report and cloud studies, the next show
 * after a close builds a new window with a new view, and Qt's deferred deletion removes the old
 * one. The dashboard instead keeps its window and view when closed. The bug report form is handed
 * a callback that closes only its own window.
 */
#include "BrivelGateway/WindowKit/ReusableWindow.h"

#include "BrivelGateway/App/DashboardWindowController.h"
#include "BrivelGateway/Shell/GatewayBugReportWindowController.h"
#include "BrivelGateway/Shell/PreferencesWindowController.h"
#include "BrivelGateway/Browsers/BrivelCloudStudiesWindowController.h"

#include <QApplication>
#include <QCoreApplication>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>
#include <QPointer>

#include <gtest/gtest.h>

#include <functional>

namespace {

// One of the windows that are shown again while visible and built anew once closed.
struct WindowCase {
    // Used only as the SCOPED_TRACE label, so a failure names the window it came from.
    const char* name;
    QString title;
    // Expected size of the content view, not of the window around it.
    QSize contentSize;
    std::function<void()> show;
    // Returns the controller's current window, which is null until the first show.
    std::function<QWidget*()> window;
    std::function<QWidget*()> content;   // the view the factory made, inside the window
};

} // namespace

TEST(ReusableWindowTest, AVisibleWindowIsBroughtForwardAndAClosedOneIsBuiltAnew)
{
    // Counts calls of the shared factory. Because the label text embeds the count, a label reading
    // view 2 proves a second build. The count is reset for each case at the top of the loop.
    int built = 0;
    const auto label = [&built] {
        ++built;
        return std::make_unique<QLabel>(QStringLiteral("view %1").arg(built));
    };
    PreferencesWindowController preferences(label);
    // The bug report factory is also handed a close callback; this adapter ignores it, so all
    // three controllers share one counting factory.
    GatewayBugReportWindowController bugReport([&label](std::function<void()>) { return label(); });
    BrivelCloudStudiesWindowController cloudStudies(label);
    const WindowCase cases[] = {
        {"preferences", QStringLiteral("Preferences"), QSize(860, 640), [&] { preferences.show(); },
         [&] { return preferences.window(); }, [&] { return preferences.window()->findChild<QLabel*>(); }},
        {"bug report", QStringLiteral("Report a Bug"), QSize(760, 620), [&] { bugReport.show(); },
         [&] { return bugReport.window(); }, [&] { return bugReport.window()->findChild<QLabel*>(); }},
        {"cloud studies", QStringLiteral("Brivel Cloud Studies"), QSize(1200, 700), [&] { cloudStudies.show(); },
         [&] { return cloudStudies.window(); }, [&] { return cloudStudies.window()->findChild<QLabel*>(); }},
    };
    for (const WindowCase& c : cases) {
        SCOPED_TRACE(c.name);
        built = 0;
        EXPECT_EQ(c.window(), nullptr) << "no window before the first request";
        c.show();
        // A QPointer turns null when the window is deleted, which the later isNull check relies
        // on; a raw pointer would dangle.
        const QPointer<QWidget> first = c.window();
        ASSERT_TRUE(first);
        EXPECT_TRUE(first->isVisible());
        EXPECT_EQ(first->windowTitle(), c.title);
        EXPECT_EQ(first->windowFlags(), ReusableWindow::standardFlags);
        EXPECT_EQ(c.content()->size(), c.contentSize);
        EXPECT_EQ(static_cast<QLabel*>(c.content())->text(), QStringLiteral("view 1"));

        // A second show while the window is visible must neither rebuild it nor call the factory
        // again.
        c.show();
        EXPECT_EQ(c.window(), first.data()) << "shown again, not built again";
        EXPECT_EQ(built, 1);

        ASSERT_TRUE(first->close());
        c.show();
        EXPECT_NE(c.window(), first.data()) << "the closed window is replaced";
        EXPECT_FALSE(first->isVisible());
        // Without dispatching the queued deletions here, the old window would still exist and the
        // isNull check would fail.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);   // deleted once the event loop has it back
        EXPECT_TRUE(first.isNull()) << "and gone with its view";
        EXPECT_TRUE(c.window()->isVisible());
        EXPECT_EQ(static_cast<QLabel*>(c.content())->text(), QStringLiteral("view 2"));
        c.window()->close();
    }
}

TEST(ReusableWindowTest, AClosedPreferencesWindowLetsGoOfItsViewAtOnce)
{
    PreferencesWindowController preferences([] { return std::make_unique<QLabel>(QStringLiteral("account pane")); });
    preferences.show();
    const QPointer<QWidget> window = preferences.window();
    ASSERT_TRUE(window);
    const QPointer<QLabel> view = window->findChild<QLabel*>();
    ASSERT_TRUE(view);
    ASSERT_TRUE(window->close());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(view.isNull()) << "no pane of a closed window loads or listens in the background";
    // Closing deletes only the view; the window object survives the same dispatch of deferred
    // deletions.
    EXPECT_TRUE(window) << "the window itself stays until the next show replaces it";
    // Showing again calls the factory anew, so the window gets a fresh view with the same text.
    preferences.show();
    ASSERT_TRUE(preferences.window()->findChild<QLabel*>());
    EXPECT_EQ(preferences.window()->findChild<QLabel*>()->text(), QStringLiteral("account pane"));
    preferences.window()->close();
}

TEST(ReusableWindowTest, TheDashboardKeepsItsWindowAndViewWhenClosed)
{
    int built = 0;
    DashboardWindowController dashboard([&built] {
        ++built;
        return std::make_unique<QLabel>(QStringLiteral("view %1").arg(built));
    });
    EXPECT_EQ(dashboard.window(), nullptr) << "no window before the first request";
    dashboard.show();
    const QPointer<QMainWindow> first = dashboard.window();
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->isVisible());
    EXPECT_EQ(first->windowTitle(), QStringLiteral("Brivel Gateway"));
    EXPECT_EQ(first->windowFlags(), ReusableWindow::standardFlags);
    EXPECT_EQ(first->centralWidget()->size(), QSize(1180, 860));

    ASSERT_TRUE(first->close());
    // Dispatched to show that closing the dashboard queues no deletion: the pointer below must
    // still be set.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(first) << "closing hides the window";
    dashboard.show();
    EXPECT_EQ(dashboard.window(), first.data()) << "the same window comes back";
    EXPECT_TRUE(first->isVisible());
    // The factory ran once over both shows, so the view inside is still the first one.
    EXPECT_EQ(built, 1);
    EXPECT_EQ(static_cast<QLabel*>(first->centralWidget())->text(), QStringLiteral("view 1"));
    first->close();
}

TEST(ReusableWindowTest, AWindowWithoutAContentFactoryOpensEmpty)
{
    PreferencesWindowController preferences;
    preferences.show();
    ASSERT_NE(preferences.window(), nullptr);
    EXPECT_TRUE(preferences.window()->isVisible());
    preferences.window()->close();
}

TEST(ReusableWindowTest, TheBugReportFormClosesItsOwnWindow)
{
    std::function<void()> close;
    GatewayBugReportWindowController bugReport([&close](std::function<void()> onClose) {
        close = std::move(onClose);
        return std::make_unique<QLabel>();
    });
    bugReport.show();
    ASSERT_TRUE(close);
    // Kept aside so the first window's callback can be called after a later show has replaced that
    // window.
    const std::function<void()> closeFirst = close;
    closeFirst();
    EXPECT_FALSE(bugReport.window()->isVisible());

    // The closed window is replaced and the factory runs again, overwriting close with the new
    // window's callback.
    bugReport.show();
    closeFirst();
    EXPECT_TRUE(bugReport.window()->isVisible()) << "the form of a replaced window closes nothing";
    close();
    EXPECT_FALSE(bugReport.window()->isVisible());
}

TEST(ReusableWindowTest, TheDashboardMenuBarIsFilledByItsHook)
{
    // No content factory, only a hook that receives the window's menu bar by reference to add
    // menus.
    DashboardWindowController dashboard({}, [](QMenuBar& bar) { bar.addMenu(QStringLiteral("Brivel Gateway")); });
    dashboard.show();
    const QList<QAction*> menus = dashboard.window()->menuBar()->actions();
    ASSERT_EQ(menus.size(), 1);
    EXPECT_EQ(menus.first()->text(), QStringLiteral("Brivel Gateway"));
    dashboard.window()->close();
}
