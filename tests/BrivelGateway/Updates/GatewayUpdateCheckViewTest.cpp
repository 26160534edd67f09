/*
 * Tests the window built from an update-check view model. One window follows the model through
 * every state while the test compares its visible label and button texts, then clicks its buttons.
 * A second test presses Return and Escape in each state on a fresh window. Visible texts are
 * gathered from child widgets and compared as sorted lists, so widget order does not matter. Every
 * visible label must be plain text, so markup in a display version is shown as written and never
 * rendered.
 */
#include "BrivelGateway/Updates/GatewayUpdateCheckView.h"

#include "BrivelGateway/Updates/GatewayUpdateCheckViewModel.h"

#include "tests/support/Eventually.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

namespace {

// The display version holds HTML tags so the tests can see them appear verbatim in the window's
// texts.
GatewayUpdateItem viewRelease()
{
    return {QStringLiteral("2.4.0"), QStringLiteral("2.4 <b>(58)</b>"), std::nullopt,
            QUrl(QStringLiteral("https://brivel.cloud/gateway/download"))};
}

// The texts the window shows, its labels and buttons; every label shows its text as written.
QStringList shownTexts(const QWidget& window)
{
    QStringList texts;
    // isVisibleTo counts widgets that would be visible within the window, so parts hidden for the
    // current state drop out even before the window is shown.
    for (const QLabel* label : window.findChildren<QLabel*>()) {
        if (label->isVisibleTo(&window)) {
            texts << label->text();
            // The expectation runs while collecting, so any visible label that would interpret
            // rich text fails the test, with its text in the message.
            EXPECT_EQ(label->textFormat(), Qt::PlainText) << label->text().toStdString();
        }
    }
    for (const QAbstractButton* button : window.findChildren<QAbstractButton*>()) {
        if (button->isVisibleTo(&window))
            texts << button->text();
    }
    return texts;
}

// Finds a visible button by exact text and returns null when none matches; callers assert against
// null before clicking.
QAbstractButton* button(const QWidget& window, const QString& text)
{
    for (QAbstractButton* found : window.findChildren<QAbstractButton*>()) {
        if (found->text() == text && found->isVisibleTo(&window))
            return found;
    }
    return nullptr;
}

} // namespace

TEST(GatewayUpdateCheckViewTest, TheDialogFollowsTheCheckFromStateToState)
{
    QList<QUrl> opened;
    GatewayUpdateCheckViewModel model([&opened](const QUrl& url) {
        opened << url;
        return true;
    });
    // The window stays bound to the model, so each later show call on the model updates this same
    // window without rebuilding it.
    const std::unique_ptr<QWidget> window = GatewayUpdateCheckView::makeWindow(model);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Software Update"));
    window->show();

    // Each expected list includes the window's heading alongside the state's own texts; only the
    // release state adds the version line and the Open Download Page button.
    const struct {
        const char* name;
        std::function<void()> show;
        QStringList texts;
    } cases[] = {
        {"checking", [&] { model.showChecking(); },
         {"Software Update", "Checking for updates…", "Close"}},
        {"a release", [&] { model.showUpdate(viewRelease()); },
         {"Software Update", "Brivel Gateway 2.4 <b>(58)</b> is available.", "Version 2.4 <b>(58)</b>",
          "Open Download Page", "Close"}},
        {"up to date", [&] { model.showUpToDate(); },
         {"Software Update", "Brivel Gateway is up to date.", "Close"}},
        {"failed", [&] { model.showFailure(); },
         {"Software Update", "Brivel Gateway could not check for updates. Please try again later.", "Close"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.show();
        QStringList shown = shownTexts(*window);
        QStringList expected = c.texts;
        // Sorting both lists makes the comparison independent of the order in which the window
        // created its widgets.
        shown.sort();
        expected.sort();
        EXPECT_EQ(shown, expected);
    }

    // The last case left a failure showing, which has no page button, so the release state is
    // restored before looking for it.
    model.showUpdate(viewRelease());
    QAbstractButton* const openPage = button(*window, QStringLiteral("Open Download Page"));
    ASSERT_NE(openPage, nullptr);
    openPage->click();
    EXPECT_EQ(opened, QList<QUrl>{QUrl(QStringLiteral("https://brivel.cloud/gateway/download"))});
    QAbstractButton* const close = button(*window, QStringLiteral("Close"));
    ASSERT_NE(close, nullptr);
    // Clicking Close must hide the window itself, which isVisible confirms.
    close->click();
    EXPECT_FALSE(window->isVisible());
}

TEST(GatewayUpdateCheckViewTest, EscapeClosesTheDialogAndReturnPressesItsDefaultButton)
{
    // The dialog opens while the check runs, with Close its only button, and then shows the result.
    const struct {
        const char* name;
        std::function<void(GatewayUpdateCheckViewModel&)> show;
        Qt::Key key;
        bool opensThePage;
        bool staysOpen;
    } cases[] = {
        {"Return while checking", [](auto&) {}, Qt::Key_Return, false, false},
        {"Return with a release", [](auto& model) { model.showUpdate(viewRelease()); }, Qt::Key_Return, true, true},
        {"Return when up to date", [](auto& model) { model.showUpToDate(); }, Qt::Key_Return, false, false},
        {"Return after a failure", [](auto& model) { model.showFailure(); }, Qt::Key_Return, false, false},
        {"Escape while checking", [](auto&) {}, Qt::Key_Escape, false, false},
        {"Escape with a release", [](auto& model) { model.showUpdate(viewRelease()); }, Qt::Key_Escape, false, false},
        {"Escape when up to date", [](auto& model) { model.showUpToDate(); }, Qt::Key_Escape, false, false},
        {"Escape after a failure", [](auto& model) { model.showFailure(); }, Qt::Key_Escape, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        int opened = 0;
        GatewayUpdateCheckViewModel model([&opened](const QUrl&) {
            ++opened;
            return true;
        });
        // The model is put in the checking state before the window is built, so every case starts
        // from the dialog as it first opens.
        model.showChecking();
        const std::unique_ptr<QWidget> window = GatewayUpdateCheckView::makeWindow(model);
        window->show();
        window->activateWindow();
        // Key clicks go to the focus widget, so the test first waits until focus has actually
        // reached a widget inside this window, since activation is not immediate.
        ASSERT_TRUE(eventually([&] { return QApplication::focusWidget() && QApplication::focusWidget()->window() == window.get(); }));
        c.show(model);
        // With a release shown, Return presses Open Download Page, which opens the page once and
        // leaves the window open. In every other state Close is the only button, and Return closes
        // the window. Escape closes the window in every state without opening anything.
        QTest::keyClick(QApplication::focusWidget(), c.key);
        EXPECT_EQ(opened, c.opensThePage ? 1 : 0);
        EXPECT_EQ(window->isVisible(), c.staysOpen);
    }
}
