#pragma once

#include "BrivelGateway/App/BrivelAuthViewModel.h"

#include <QColor>
#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>

#include <chrono>

class BrivelCloudStatusViewModel;
class GatewayPrompts;
struct DashboardServices;

// What the dashboard's "Brivel Cloud Status" card shows and does: in one word whether the gateway can
// upload (signed in and the cloud reachable), who is signed in, the last reachability check, the
// re-check, and signing in or out. Owns a cloud status view model of its own and follows the one
// sign-in view model. Each showing of the card runs appear(). Lives on the GUI thread; its
// coroutines check that it still exists after each wait.
class StatusCardViewModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isSignedIn READ isSignedIn NOTIFY changed)
    Q_PROPERTY(bool isCloudReady READ isCloudReady NOTIFY changed)
    Q_PROPERTY(bool isChecking READ isChecking NOTIFY changed)
    Q_PROPERTY(QString stateText READ stateText NOTIFY changed)
    Q_PROPERTY(QColor stateColor READ stateColor NOTIFY changed)
    Q_PROPERTY(QString accountSymbol READ accountSymbol NOTIFY changed)
    Q_PROPERTY(QColor accountSymbolColor READ accountSymbolColor NOTIFY changed)
    Q_PROPERTY(QString accountStatusText READ accountStatusText NOTIFY changed)
    Q_PROPERTY(QString indicatorSymbol READ indicatorSymbol NOTIFY changed)
    Q_PROPERTY(QColor indicatorColor READ indicatorColor NOTIFY changed)
    Q_PROPERTY(QString statusLine READ statusLine NOTIFY changed)
    Q_PROPERTY(QString lastCheckedText READ lastCheckedText NOTIFY changed)
    Q_PROPERTY(QString actionTitle READ actionTitle NOTIFY changed)
    Q_PROPERTY(QColor actionFillFrom READ actionFillFrom NOTIFY changed)
    Q_PROPERTY(QColor actionFillTo READ actionFillTo NOTIFY changed)

public:
    struct Intervals {
        std::chrono::milliseconds cloudPoll = std::chrono::seconds(30);
        std::chrono::milliseconds signInPoll = std::chrono::seconds(60);
    };

    inline static const QString title = QStringLiteral("Brivel Cloud Status");
    inline static const QString refreshToolTip = QStringLiteral("Refresh");
    inline static const QString readyText = QStringLiteral("READY");
    inline static const QString unreachableText = QStringLiteral("UNREACHABLE");
    inline static const QString signedOutText = QStringLiteral("SIGNED OUT");
    inline static const QString notSignedInText = QStringLiteral("Not signed in");
    inline static const QString signedInText = QStringLiteral("Signed in");
    inline static const QString signedInAsText = QStringLiteral("Signed in as ");
    inline static const QString signInRequiredText = QStringLiteral("Sign in required");
    inline static const QString signInTitle = QStringLiteral("Sign in");
    inline static const QString signOutTitle = QStringLiteral("Sign out");

    explicit StatusCardViewModel(const DashboardServices& services, QObject* parent = nullptr);   // the intervals above
    StatusCardViewModel(const DashboardServices& services, Intervals intervals, QObject* parent = nullptr);
    ~StatusCardViewModel() override;

    // Signed in and the last check reached the cloud.
    static bool isCloudReady(const BrivelAuthViewModel::AuthState& auth, bool isOnline);
    // "Not signed in", "Signed in" (no name, or an empty one), or "Signed in as " and the name.
    static QString accountStatusText(const BrivelAuthViewModel::AuthState& auth);
    // "READY", else "UNREACHABLE" while signed in, else "SIGNED OUT".
    static QString stateText(bool isSignedIn, bool isCloudReady);

    bool isSignedIn() const;
    bool isCloudReady() const;
    // A reachability check runs: the spinner shows and the re-check cannot be asked for.
    bool isChecking() const;
    QString stateText() const;
    QColor stateColor() const;
    QString accountSymbol() const;
    QColor accountSymbolColor() const;
    QString accountStatusText() const;
    // The sign that stands where the spinner does when no check runs.
    QString indicatorSymbol() const;
    QColor indicatorColor() const;
    // The reachability model's status while signed in; "Sign in required" while signed out.
    QString statusLine() const;
    // The time of the last good check or the last error; empty when there is neither.
    QString lastCheckedText() const;
    QString actionTitle() const;
    QColor actionFillFrom() const;   // top leading corner
    QColor actionFillTo() const;     // bottom trailing corner

    BrivelCloudStatusViewModel& cloudStatus() { return *m_cloudStatus; }

    // What each showing of the card runs: the cloud check, then the sign-in check. The polls of both
    // start with the first showing and keep running when the card is hidden; a later showing starts
    // no second one.
    QCoro::Task<> appear();

    // A reachability check now; returns at once.
    Q_INVOKABLE void refresh();
    // Signed in: signs out (returns at once). Signed out: asks the dashboard for the sign-in sheet.
    Q_INVOKABLE void pressAction();

signals:
    void changed();

private:
    QCoro::Task<> runRefresh();   // these two catch and log everything themselves
    QCoro::Task<> runSignOut();

    BrivelAuthViewModel& m_auth;
    GatewayPrompts& m_prompts;
    Intervals m_intervals;
    BrivelCloudStatusViewModel* m_cloudStatus;   // a child of this object
};
