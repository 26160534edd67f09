#pragma once

#include "BrivelAPI/Common/BrvCancellationToken.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class BrvBugReportAPIProtocol;
class Settings;

// The bug report form: the three switches, the description, the files to attach, and the sending with
// its progress line and outcome. Lives on the GUI thread. The endpoint is shared with a send under way,
// so closing the form never pulls it from under the upload.
class GatewayBugReportViewModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString descriptionText READ descriptionText WRITE setDescriptionText NOTIFY changed)
    Q_PROPERTY(bool isReproducible READ isReproducible WRITE setReproducible NOTIFY changed)
    Q_PROPERTY(bool happenedDuringImport READ happenedDuringImport WRITE setHappenedDuringImport NOTIFY changed)
    Q_PROPERTY(bool happenedDuringOpening READ happenedDuringOpening WRITE setHappenedDuringOpening NOTIFY changed)
    Q_PROPERTY(QStringList attachments READ attachments NOTIFY changed)
    Q_PROPERTY(bool isSending READ isSending NOTIFY changed)
    Q_PROPERTY(bool canCancelSending READ canCancelSending NOTIFY changed)
    Q_PROPERTY(QString progressText READ progressText NOTIFY changed)
    Q_PROPERTY(bool didSendSuccessfully READ didSendSuccessfully NOTIFY changed)
    Q_PROPERTY(bool canSend READ canSend NOTIFY changed)
    Q_PROPERTY(bool needsAttachments READ needsAttachments NOTIFY changed)

public:
    inline static const QString sendingText = QStringLiteral("Sending...");

    GatewayBugReportViewModel(std::shared_ptr<BrvBugReportAPIProtocol> bugReportAPI, Settings& settings,
                              QObject* parent = nullptr);
    explicit GatewayBugReportViewModel(std::shared_ptr<BrvBugReportAPIProtocol> bugReportAPI,
                                       QObject* parent = nullptr);   // with Settings::shared()

    const QString& descriptionText() const { return m_descriptionText; }
    void setDescriptionText(const QString& text);
    bool isReproducible() const { return m_isReproducible; }
    void setReproducible(bool on);
    bool happenedDuringImport() const { return m_happenedDuringImport; }
    void setHappenedDuringImport(bool on);
    bool happenedDuringOpening() const { return m_happenedDuringOpening; }
    void setHappenedDuringOpening(bool on);
    // Absolute paths, in the order chosen, no two equal.
    const QStringList& attachments() const { return m_attachments; }
    bool isSending() const { return m_isSending; }
    // While the report is still being written to the cloud. Once its last byte is, the cloud may
    // store it whatever happens here, so the form waits for the reply and cannot be cancelled.
    bool canCancelSending() const { return m_isSending && !m_isAwaitingReply; }
    const QString& progressText() const { return m_progressText; }
    bool didSendSuccessfully() const { return m_didSendSuccessfully; }
    const std::optional<QString>& errorMessage() const { return m_errorMessage; }

    // An import or opening issue: files must be attached, and only then are they sent.
    bool needsAttachments() const { return m_happenedDuringImport || m_happenedDuringOpening; }
    // A description that is not blank, files when an issue needs them, and no send under way.
    bool canSend() const;

    // Appends the chosen paths that are not attached yet, in their order.
    void addAttachments(const QStringList& chosen);
    void removeAttachment(const QString& path);
    // Sends the report; does nothing unless canSend(). The outcome is left in didSendSuccessfully()
    // or errorMessage().
    QCoro::Task<> send();
    // Stops the upload under way, which then ends as a failure; nothing once the report is written.
    Q_INVOKABLE void cancelSending();
    // The outcome's alert was closed.
    Q_INVOKABLE void dismissSuccess();
    Q_INVOKABLE void dismissFailure();

    // "Sending files 46%" for the bytes sent of all; none while the total is not known yet.
    static std::optional<QString> progressText(qint64 sent, qint64 total);

signals:
    void changed();

private:
    void setSwitch(bool& field, bool on);

    std::shared_ptr<BrvBugReportAPIProtocol> m_bugReportAPI;
    Settings& m_settings;
    QString m_descriptionText;
    bool m_isReproducible = false;
    bool m_happenedDuringImport = false;
    bool m_happenedDuringOpening = false;
    QStringList m_attachments;
    bool m_isSending = false;
    bool m_isAwaitingReply = false;   // the whole report is written
    QString m_progressText;
    bool m_didSendSuccessfully = false;
    std::optional<QString> m_errorMessage;
    std::optional<BrvCancellationToken> m_cancellation;   // of the send under way
};
