#pragma once

#include "BrivelGateway/Updates/GatewayUpdateItem.h"

#include <QObject>
#include <QString>
#include <QUrl>

#include <functional>

// The small dialog of a check the user asked for: checking, up to date, a newer release with the
// version to show and its download page, or a check that failed. The updater service moves it from
// state to state; the dialog only shows it. Lives on the GUI thread.
class GatewayUpdateCheckViewModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(State state READ state NOTIFY changed)
    Q_PROPERTY(QString statusText READ statusText NOTIFY changed)
    Q_PROPERTY(QString displayVersion READ displayVersion NOTIFY changed)   // empty unless a release was found
    Q_PROPERTY(QUrl downloadPageUrl READ downloadPageUrl NOTIFY changed)    // empty unless a release was found

public:
    enum class State { checking, upToDate, updateAvailable, failed };
    Q_ENUM(State)

    // Hands an address to the desktop to open; true when it was opened.
    using UrlOpener = std::function<bool(const QUrl&)>;

    inline static const QString checkingText = QStringLiteral("Checking for updates…");
    inline static const QString upToDateText = QStringLiteral("Brivel Gateway is up to date.");
    inline static const QString updateAvailableText = QStringLiteral("Brivel Gateway %1 is available.");
    inline static const QString failedText =
        QStringLiteral("Brivel Gateway could not check for updates. Please try again later.");
    inline static const QString openDownloadPageTitle = QStringLiteral("Open Download Page");

    // An empty opener is the desktop's (QDesktopServices).
    explicit GatewayUpdateCheckViewModel(UrlOpener opener = {}, QObject* parent = nullptr);

    State state() const { return m_state; }
    QString statusText() const;
    const QString& displayVersion() const { return m_displayVersion; }
    const QUrl& downloadPageUrl() const { return m_downloadPageUrl; }

    void showChecking();
    void showUpToDate();
    void showUpdate(const GatewayUpdateItem& item);
    void showFailure();

    // Opens the found release's download page; false when there is none or the desktop refused.
    Q_INVOKABLE bool openDownloadPage();

signals:
    void changed();

private:
    void show(State state, QString displayVersion = {}, QUrl downloadPageUrl = {});

    UrlOpener m_opener;
    State m_state = State::checking;
    QString m_displayVersion;
    QUrl m_downloadPageUrl;
};
