/*
 * Tests the update-check view model on its own. Each case drives it through one or more show
 * calls, then checks its state and status text. The status text is read both through the getter
 * and through the Qt property. Each case also checks the shown version and whether asking for the
 * download page reaches the opener given to the constructor. That opener records each URL and
 * reports success, so the test sees exactly which pages would open.
 */
#include "BrivelGateway/Updates/GatewayUpdateCheckViewModel.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

// Builds a release whose version is fixed at 2.4.0 while the display version varies, so a blank
// display version can be seen falling back to the version; the optional third field is left unset.
GatewayUpdateItem release(const char* displayVersion)
{
    return {QStringLiteral("2.4.0"), QString::fromUtf8(displayVersion), std::nullopt,
            QUrl(QStringLiteral("https://brivel.cloud/gateway/download"))};
}

} // namespace

TEST(GatewayUpdateCheckViewModelTest, EachStateHasItsTextAndOnlyAFoundReleaseOpensItsPage)
{
    using State = GatewayUpdateCheckViewModel::State;
    const struct {
        const char* name;
        std::function<void(GatewayUpdateCheckViewModel&)> show;
        State state;
        QString text;
        QString displayVersion;
        bool opens;
    } cases[] = {
        {"checking", [](auto& model) { model.showChecking(); }, State::checking,
         QStringLiteral("Checking for updates…"), {}, false},
        {"up to date", [](auto& model) { model.showUpToDate(); }, State::upToDate,
         QStringLiteral("Brivel Gateway is up to date."), {}, false},
        {"a release", [](auto& model) { model.showUpdate(release("2.4 (58)")); }, State::updateAvailable,
         QStringLiteral("Brivel Gateway 2.4 (58) is available."), QStringLiteral("2.4 (58)"), true},
        {"a release without display version", [](auto& model) { model.showUpdate(release("  ")); },
         State::updateAvailable, QStringLiteral("Brivel Gateway 2.4.0 is available."), QStringLiteral("2.4.0"), true},
        {"a release, then a failed check", [](auto& model) {
             // A failure after a found release must drop the release: the expected display version
             // is default and the page no longer opens.
             model.showUpdate(release("2.4"));
             model.showFailure();
         },
         State::failed, QStringLiteral("Brivel Gateway could not check for updates. Please try again later."), {},
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QList<QUrl> opened;
        GatewayUpdateCheckViewModel model([&opened](const QUrl& url) {
            opened << url;
            return true;
        });
        QSignalSpy changed(&model, &GatewayUpdateCheckViewModel::changed);
        c.show(model);
        // At least one changed signal is required, not exactly one, so a single show call may emit
        // several times.
        EXPECT_GE(changed.size(), 1);
        EXPECT_EQ(model.state(), c.state);
        EXPECT_EQ(model.statusText(), c.text);
        EXPECT_EQ(model.property("statusText").toString(), c.text);
        EXPECT_EQ(model.displayVersion(), c.displayVersion);
        // When no release is shown, openDownloadPage returns false without calling the opener, as
        // the still-empty opened list confirms.
        EXPECT_EQ(model.openDownloadPage(), c.opens);
        EXPECT_EQ(opened, c.opens ? QList<QUrl>{QUrl(QStringLiteral("https://brivel.cloud/gateway/download"))}
                                  : QList<QUrl>{});
    }
}

TEST(GatewayUpdateCheckViewModelTest, APageTheDesktopCouldNotOpenIsReported)
{
    // The opener reports failure here, and openDownloadPage must pass that result back to its
    // caller.
    GatewayUpdateCheckViewModel model([](const QUrl&) { return false; });
    model.showUpdate(release("2.4"));
    EXPECT_FALSE(model.openDownloadPage());
}
