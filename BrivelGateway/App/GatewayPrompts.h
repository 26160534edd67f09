#pragma once

#include <QObject>
#include <QString>

#include <optional>

// What the windows put in front of the user: the sign-in sheet, the update banner, and the notice of
// received images that wait to be stored. Lives on the GUI thread.
class GatewayPrompts : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool showSignInSheet READ showSignInSheet WRITE setShowSignInSheet NOTIFY changed)
    // Empty while no banner is shown.
    Q_PROPERTY(QString updateBannerMessage READ updateBannerText NOTIFY changed)
    // Empty while every received image is stored.
    Q_PROPERTY(QString receivedFilesWaitingMessage READ receivedFilesWaitingText NOTIFY changed)

public:
    explicit GatewayPrompts(QObject* parent = nullptr);

    bool showSignInSheet() const { return m_showSignInSheet; }
    void setShowSignInSheet(bool show);
    const std::optional<QString>& updateBannerMessage() const { return m_updateBannerMessage; }
    QString updateBannerText() const { return m_updateBannerMessage.value_or(QString()); }
    // Stored trimmed of white space and line breaks; a text that is then empty stores none.
    void setUpdateBannerMessage(std::optional<QString> message);
    // "21 received images could not be stored: the disk is full", or none.
    const std::optional<QString>& receivedFilesWaitingMessage() const { return m_receivedFilesWaitingMessage; }
    QString receivedFilesWaitingText() const { return m_receivedFilesWaitingMessage.value_or(QString()); }
    void setReceivedFilesWaitingMessage(std::optional<QString> message);

signals:
    void changed();

private:
    bool m_showSignInSheet = false;
    std::optional<QString> m_updateBannerMessage;
    std::optional<QString> m_receivedFilesWaitingMessage;
};
