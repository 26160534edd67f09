#pragma once

#include <QColor>
#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>

#include <chrono>
#include <functional>

class BrivelAuthViewModel;
class BrivelCloudStatusViewModel;
class DimseListenerViewModel;
class GatewayAppState;
class NotificationCenter;
class Settings;
class Store;

// What the tray icon's popover shows and does: the sign-in state with its buttons, the cloud's
// reachability, the three image counters, the listener switch, the update notice, and the actions
// that ask the application for its windows. It owns a cloud status and a listener view model of its
// own and follows the application's state and the one sign-in view model. Each opening of the
// popover runs appear(). Lives on the GUI thread; its coroutines check that it still exists after
// each wait.
class BrivelGatewayMenuViewModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isAuthStatusLoading READ isAuthStatusLoading NOTIFY changed)
    Q_PROPERTY(SignInForm signInForm READ signInForm NOTIFY changed)
    Q_PROPERTY(QString signInSymbol READ signInSymbol NOTIFY changed)
    Q_PROPERTY(QColor signInSymbolColor READ signInSymbolColor NOTIFY changed)
    Q_PROPERTY(QString signInStatusText READ signInStatusText NOTIFY changed)
    Q_PROPERTY(QString cloudSymbol READ cloudSymbol NOTIFY changed)
    Q_PROPERTY(QColor cloudSymbolColor READ cloudSymbolColor NOTIFY changed)
    Q_PROPERTY(QString cloudStatusText READ cloudStatusText NOTIFY changed)
    Q_PROPERTY(QString receivedImagesText READ receivedImagesText NOTIFY changed)
    Q_PROPERTY(QString uploadedImagesText READ uploadedImagesText NOTIFY changed)
    Q_PROPERTY(QString uploadFailuresText READ uploadFailuresText NOTIFY changed)
    Q_PROPERTY(bool isListening READ isListening WRITE setListening NOTIFY changed)
    Q_PROPERTY(QString listenerActionText READ listenerActionText NOTIFY changed)
    Q_PROPERTY(QString listenerStatusText READ listenerStatusText NOTIFY changed)
    Q_PROPERTY(bool hasUpdateNotice READ hasUpdateNotice NOTIFY changed)
    Q_PROPERTY(QString updateMessage READ updateMessage NOTIFY changed)
    // Empty while every received image is stored.
    Q_PROPERTY(QString receivedFilesNotice READ receivedFilesNotice NOTIFY changed)
    Q_PROPERTY(QString trayToolTip READ trayToolTip NOTIFY changed)

public:
    // Which buttons go with the sign-in status.
    enum class SignInForm {
        checking,    // "Checking…"
        signedOut,   // "Sign in"
        signedIn,    // "Manage" and "Sign out"
    };
    Q_ENUM(SignInForm)

    struct Intervals {
        std::chrono::milliseconds cloudPoll = std::chrono::seconds(30);
        std::chrono::milliseconds signInPoll = std::chrono::seconds(60);
    };

    // What the view model works with; a test passes its own.
    struct Parts {
        GatewayAppState& appState;
        BrivelAuthViewModel& auth;
        Store& store;
        Settings& settings;
        NotificationCenter& notifications;
        std::function<void()> showAbout;   // the About panel
        Intervals intervals;
    };

    inline static const QString checkingSignInText = QStringLiteral("Checking sign-in status…");
    inline static const QString signInRequiredText = QStringLiteral("Sign in required");
    inline static const QString signedInText = QStringLiteral("Signed in");
    inline static const QString signedInAsText = QStringLiteral("Signed in as ");
    inline static const QString stopListenerText = QStringLiteral("Stop Listener");
    inline static const QString startListenerText = QStringLiteral("Start Listener");

    explicit BrivelGatewayMenuViewModel(QObject* parent = nullptr);   // with the application object's services
    explicit BrivelGatewayMenuViewModel(Parts parts, QObject* parent = nullptr);
    ~BrivelGatewayMenuViewModel() override;

    bool isAuthStatusLoading() const { return m_isAuthStatusLoading; }
    SignInForm signInForm() const;
    QString signInSymbol() const;   // empty while checking: a progress indicator stands there
    QColor signInSymbolColor() const;
    QString signInStatusText() const;
    QString cloudSymbol() const;
    QColor cloudSymbolColor() const;
    QString cloudStatusText() const;
    QString receivedImagesText() const;
    QString uploadedImagesText() const;
    QString uploadFailuresText() const;
    bool isListening() const;
    QString listenerActionText() const;
    QString listenerStatusText() const;
    bool hasUpdateNotice() const;
    QString updateMessage() const;
    // "21 received images could not be stored: the disk is full" while they wait.
    QString receivedFilesNotice() const;
    // What the tray icon's tooltip says at a glance: whether the gateway receives (listening on its
    // port, stopped, or failed to start) and how many images wait for upload or failed.
    QString trayToolTip() const;

    BrivelCloudStatusViewModel& cloudStatus() { return *m_cloudStatus; }
    DimseListenerViewModel& listener() { return *m_listener; }

    // What each opening of the popover runs: the cloud check, the listener and the counters
    // reloaded, then the sign-in check, with the checking form shown until that has ended. The polls
    // it starts keep running after the popover closes; a later opening starts no second one.
    QCoro::Task<> appear();

    // Switching starts or stops the listener, or asks for the setup wizard while setup is required.
    // The actions below ask the application for a window (the About box: shows it).
    void setListening(bool wanted);

    Q_INVOKABLE void signIn();
    Q_INVOKABLE void manage();
    Q_INVOKABLE void signOut();
    Q_INVOKABLE void openDashboard();
    Q_INVOKABLE void checkForUpdates();
    Q_INVOKABLE void openPreferences();
    Q_INVOKABLE void openSetupWizard();
    Q_INVOKABLE void sendFeedback();
    Q_INVOKABLE void reportBug();
    Q_INVOKABLE void showAbout();
    Q_INVOKABLE void quit();

signals:
    void changed();
    // An action asks for a window, which takes the focus: the popover goes first, as it would hold the
    // pointer and the keyboard, and a window already in front (the setup wizard while setup is
    // required) would seem not to answer.
    void dismissRequested();

private:
    void askForWindow(const QString& notification);
    QCoro::Task<> runSignOut();   // catches and logs everything itself
    void setAuthStatusLoading(bool loading);

    Parts m_parts;
    BrivelCloudStatusViewModel* m_cloudStatus;   // children of this object
    DimseListenerViewModel* m_listener;
    bool m_isAuthStatusLoading = true;
    bool m_listenerFailed = false;   // the last start failed, and no listener has run since
};
