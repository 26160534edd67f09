#pragma once

#include "BrivelGateway/Terms/GatewayBrivelCloudTermsCoordinator.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class BrivelAuthViewModel;
class NotificationCenter;

// The cloud's terms on a screen with a sign-in, the same wherever they are asked for: checked while
// the user is signed in (a required acceptance brings up the terms sheet, which shows the
// coordinator), the sheet's acceptance, and a refusal, which signs the user out. What the screen tells
// the user of them is the message: a failed check, the acceptance when the screen confirms one, or the
// notice of a refusal, which stays until the next sign-in. The screen decides when to check. Terms that
// another screen's sheet has accepted meanwhile are forgotten here, so that this screen's sheet closes
// instead of offering a refusal that would sign the user out. Lives on the GUI thread.
class BrivelCloudTermsFlow : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString message READ messageText NOTIFY changed)   // empty: no line
    Q_PROPERTY(bool messageIsError READ messageIsError NOTIFY changed)
    Q_PROPERTY(bool isChecking READ isChecking NOTIFY changed)

public:
    using SignOut = std::function<QCoro::Task<>()>;
    struct Options {
        // None: a coordinator over the cloud's terms endpoints for this gateway.
        GatewayBrivelCloudTermsCoordinator::Factory makeCoordinator = {};
        // What an acceptance says; none clears the message.
        std::optional<QString> acceptedMessage = std::nullopt;
        // How a refusal signs out; none: the sign-in model's, once a sign-in check under way has ended.
        SignOut signOut = {};
    };

    // Follows the acceptances posted on the notification centre.
    BrivelCloudTermsFlow(BrivelAuthViewModel& auth, NotificationCenter& notifications, Options options,
                         QObject* parent = nullptr);
    ~BrivelCloudTermsFlow() override;

    GatewayBrivelCloudTermsCoordinator& coordinator() { return *m_coordinator; }
    const std::optional<QString>& message() const { return m_message; }
    QString messageText() const { return m_message.value_or(QString()); }
    bool messageIsError() const { return m_messageIsError; }
    bool isChecking() const { return m_coordinator->isLoading(); }

    // Signed out: the terms are forgotten (the notice of a refusal stays). Signed in: asks the cloud
    // whether its terms wait for acceptance, and a failure becomes the message, a success clears it.
    // A restart() or a sign-out meanwhile makes the answer moot.
    QCoro::Task<> check();
    // Makes the answer of a check under way moot.
    void restart() { ++m_run; }
    // Before a signed-in user moves on: asks the cloud again. False while another check runs (it
    // decides), after a failure (the message says why) and while terms wait for acceptance.
    QCoro::Task<bool> checkBeforeMovingOn();
    // The sheet's outcomes: an acceptance says so (or clears the message); a refusal signs out and
    // then says so.
    void accepted();
    QCoro::Task<> declined();

signals:
    void changed();
    // The flow has something new to tell the user: its message is set (never sent for a clearing).
    void said();

private:
    void say(const QString& text, bool isError);
    void clearMessage();
    void authChanged();
    void acceptedElsewhere();

    BrivelAuthViewModel& m_auth;
    std::unique_ptr<GatewayBrivelCloudTermsCoordinator> m_coordinator;
    std::optional<QString> m_acceptedMessage;
    SignOut m_signOut;
    std::optional<QString> m_message;
    bool m_messageIsError = false;
    bool m_keepsDeclinedNotice = false;   // from a refusal until the next sign-in
    quint64 m_run = 0;                    // moved on by restart()
};
