// The sign-in sheet as the dashboard puts it up: empty, after the cloud refused the credentials, and
// while a sign-in is under way. Each draws with a sign-in model and prompts of its own, so no other
// screen sees what happened here.
#include "tests/screens/ScreenFixture.h"
#include "tests/screens/ScreenRegistry.h"

#include "BrivelGateway/App/BrivelAuthViewModel.h"
#include "BrivelGateway/App/GatewayPrompts.h"
#include "BrivelGateway/App/GatewaySignInView.h"
#include "tests/support/Eventually.h"

#include <QLineEdit>
#include <QTest>

using namespace std::chrono_literals;

namespace {

const QByteArray login = "/cloud/api/authentication/login";

struct ShownSheet {
    explicit ShownSheet(GatewayApplication& application)
        : auth(application.settings(), application.notifications())
    {
        prompts.setShowSignInSheet(true);
        sheet = std::make_unique<GatewaySignInView>(auth, prompts);
        sheet->show();
    }

    BrivelAuthViewModel auth;
    GatewayPrompts prompts;
    std::unique_ptr<GatewaySignInView> sheet;
};

// The sheet with the credentials typed in, signed in with the cloud's reply to the login.
ShownScreen showSheet(ScreenFixture& fixture, std::optional<ScriptedReply> loginReply)
{
    auto shown = std::make_shared<ShownSheet>(fixture.application());
    if (loginReply) {
        fixture.replies().insert(login, *loginReply);
        for (QLineEdit* field : shown->sheet->findChildren<QLineEdit*>())
            QTest::keyClicks(field, field->echoMode() == QLineEdit::Password ? QStringLiteral("secret")
                                                                              : QStringLiteral("jane@northside.example"));
        QTest::keyClick(shown->sheet.get(), Qt::Key_Return);
    }
    return {shown, shown->sheet.get()};
}

ScriptedReply refused()
{
    return ScriptedReply::json(400, R"({"errorCode":900,"message":"Invalid email or password."})");
}

const QStringList always = {QStringLiteral("Sign In"), QStringLiteral("Cancel"), QStringLiteral("Sign in")};

const ScreenRegistration signInScreens{{
    {QStringLiteral("sign-in"), QStringLiteral("empty"), QSize(360, 165), always,
     [](ScreenFixture& fixture) { return showSheet(fixture, std::nullopt); }},
    {QStringLiteral("sign-in"), QStringLiteral("error"), QSize(360, 193),
     always + QStringList{QStringLiteral("Invalid email or password.")},
     [](ScreenFixture& fixture) {
         ShownScreen shown = showSheet(fixture, refused());
         auto* sheet = static_cast<GatewaySignInView*>(shown.window);
         eventually([sheet] { return !sheet->model().errorText().isEmpty(); });
         return shown;
     }},
    // The cloud answers only after the picture is taken, and refuses: nothing is stored.
    {QStringLiteral("sign-in"), QStringLiteral("signing-in"), QSize(360, 165), always,
     [](ScreenFixture& fixture) {
         ScriptedReply slow = refused();
         slow.delay = 3s;
         return showSheet(fixture, slow);
     }},
}};

} // namespace
