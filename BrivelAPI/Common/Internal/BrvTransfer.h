#pragma once

#include "BrivelAPI/Common/BrvHostTrustTable.h"
#include "BrivelAPI/Common/BrvHttpRequest.h"
#include "BrivelAPI/Common/BrvHttpResponse.h"
#include "BrivelAPI/Common/Internal/BrvStreamedReply.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QSslError>
#include <QTimer>

#include <functional>
#include <optional>

class BrvSessionManager;
class QNetworkReply;

// One request in flight on the session, on the GUI thread: checks the host, sends each attempt,
// keeps the time-outs, pins keys, judges redirects, retries by its policy, and hands the outcome to
// done exactly once (queued, so the caller never resumes inside a Qt signal). It deletes itself after.
class BrvTransfer : public QObject {
public:
    BrvTransfer(BrvSessionManager& session, BrvHttpRequest request, std::function<void(BrvHttpResponse)> done);
    ~BrvTransfer() override;

    void start();

private:
    // What Qt's HTTP thread may hold of a reply before it waits for it to be read.
    static constexpr qint64 replyReadBufferSize = 256 * 1024;

    enum class AbortReason { none, timedOut, cancelled, pinnedKeyMismatch, redirectRefused, replyTooLarge };

    void sendAttempt();
    QNetworkReply* createReply();
    BrvStreamedReply::BodySource bodySource() const;   // none for a body that is not a file or device
    void cancel();
    void abortReply(AbortReason reason);
    void onEncrypted();
    void onRedirected(const QUrl& target);
    void abortIfPastReplyLimit(qint64 bytes);
    void onFinished();
    bool pinnedKeysMatch(const QNetworkReply& reply) const;
    std::optional<BrvHttpClientError> failureOf(QNetworkReply& reply, std::optional<int> statusCode) const;
    bool shouldRetry(const BrvHttpResponse& response) const;
    void fail(BrvHttpClientError error);
    void complete(BrvHttpResponse response);

    BrvSessionManager& m_session;
    BrvHttpRequest m_request;
    std::function<void(BrvHttpResponse)> m_done;
    std::optional<BrvHostTrustTable::Evaluator> m_evaluator;
    QPointer<QNetworkReply> m_reply;
    QTimer m_idleTimer;
    QTimer m_totalTimer;
    QTimer m_retryTimer;
    int m_retriesMade = 0;
    int m_cancelActionId = 0;
    AbortReason m_abortReason = AbortReason::none;
    bool m_pinnedKeysChecked = false;
    QList<QSslError> m_sslErrors;
    QByteArray m_replyBody;   // of Qt's reply, read as it arrives
    bool m_completed = false;
};
