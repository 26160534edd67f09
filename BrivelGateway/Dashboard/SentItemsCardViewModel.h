#pragma once

#include "BrivelGateway/Dashboard/BrivelCloudStorageLimitViewModel.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>

#include <chrono>
#include <functional>

class BrivelAuthViewModel;
class GatewayPrompts;
class NotificationCenter;

// What the sent items card shows beyond the shared counters: the cloud storage figures of the
// signed-in account and their texts, and the "Open Brivel Cloud" action, which asks for a sign-in
// first when nobody is signed in and opens the cloud studies once that sign-in succeeds. The
// storage is refreshed when the card first appears and then every poll interval, and whenever the
// card appears again, the sign-in state changes, the application becomes active or the dashboard
// window becomes the active window. Lives on the GUI thread.
class SentItemsCardViewModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isSignedIn READ isSignedIn NOTIFY changed)
    Q_PROPERTY(double usedFraction READ usedFraction NOTIFY changed)
    Q_PROPERTY(QString usedText READ usedText NOTIFY changed)
    Q_PROPERTY(QString freeText READ freeText NOTIFY changed)
    Q_PROPERTY(QString storageTooltipText READ storageTooltipText NOTIFY changed)
    Q_PROPERTY(bool pendingBrivelCloudOpenAfterSignIn READ pendingBrivelCloudOpenAfterSignIn NOTIFY changed)

public:
    using StorageUsage = BrivelCloudStorageLimitViewModel::StorageUsage;

    inline static const QString signedOutTooltip = QStringLiteral("Sign in to load Brivel Cloud storage");
    inline static const QString noFigure = QStringLiteral("--");

    SentItemsCardViewModel(GatewayPrompts& prompts, BrivelAuthViewModel& auth, NotificationCenter& notifications,
                           std::function<void()> openCloudStudies,
                           std::chrono::milliseconds pollInterval =
                               BrivelCloudStorageLimitViewModel::defaultPollInterval,
                           QObject* parent = nullptr);
    ~SentItemsCardViewModel() override;

    BrivelCloudStorageLimitViewModel& cloudStorage() { return m_cloudStorage; }

    bool isSignedIn() const;
    double usedFraction() const { return usedFraction(m_cloudStorage.storageUsage()); }
    QString usedText() const { return usedText(m_cloudStorage.storageUsage(), isSignedIn()); }
    QString freeText() const { return freeText(m_cloudStorage.storageUsage(), isSignedIn()); }
    QString storageTooltipText() const { return storageTooltipText(m_cloudStorage.storageUsage(), isSignedIn()); }
    bool pendingBrivelCloudOpenAfterSignIn() const { return m_pendingOpen; }

    // The card was shown: starts the polling the first time, and refreshes.
    Q_INVOKABLE void appeared();
    Q_INVOKABLE void applicationBecameActive();
    // A window with this title became the active one; only the dashboard's refreshes.
    Q_INVOKABLE void windowBecameActive(const QString& title);
    // Opens the cloud studies while signed in; otherwise asks for the sign-in sheet and opens them
    // after the sign-in.
    Q_INVOKABLE void openBrivelCloud();

    // 0 without an allowance; otherwise the used share, between 0 and 1.
    static double usedFraction(const StorageUsage& usage);
    // "--" while signed out, else the amount in "%.2f GB".
    static QString usedText(const StorageUsage& usage, bool signedIn);
    static QString freeText(const StorageUsage& usage, bool signedIn);
    // The used, free and total amounts on three lines; a sign-in request while signed out.
    static QString storageTooltipText(const StorageUsage& usage, bool signedIn);
    // Kilobytes, none below 0, in gigabytes of 1,048,576 KB with two decimals: "2.50 GB".
    static QString gigabytesText(double kilobytes);
    // "--" below 0.1 Mbps; two decimals below 10, one below 100, none from 100 on.
    static QString uploadSpeedText(double speedMbps);

signals:
    void changed();

private:
    QCoro::Task<> refreshAfterSignInChange();
    void signInSheetChanged();

    GatewayPrompts& m_prompts;
    BrivelAuthViewModel& m_auth;
    NotificationCenter& m_notifications;
    std::function<void()> m_openCloudStudies;
    std::chrono::milliseconds m_pollInterval;
    BrivelCloudStorageLimitViewModel m_cloudStorage;
    bool m_pendingOpen = false;
    bool m_sheetShown = false;
    int m_authObserver = 0;
};
