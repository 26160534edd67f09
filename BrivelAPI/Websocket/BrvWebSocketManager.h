#pragma once

#include "BrivelAPI/Websocket/BrvWebSocketFrameQueue.h"

#include "KorUtils/KorUtilsError.h"
#include "KorUtils/Log.h"
#include "KorUtils/PropertyWrappers/JsonCoding.h"

#include <QAbstractSocket>
#include <QByteArray>
#include <QObject>
#include <QSslConfiguration>
#include <QSslError>
#include <QString>
#include <QTimer>
#include <QUrl>

#include <QCoro/QCoroTask>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QWebSocket;

// The push channel: one WebSocket connection from the signed-in user's device to the cloud, over which
// the service pushes JSON text messages. Sign-in starts it, sign-out stops it. It pings the server
// once the connection is open and again a ping period after each pong, and reconnects after a
// failure with a growing back-off, except when the server refused the handshake for the credentials
// (401 or 403), the computer is offline or the server's certificate is not trusted. A reset or any
// other reply to the handshake (a 502 or 503 of a gateway) is retried. It lives on the GUI thread; start() and
// stop() may be called from any thread. Message contents never reach a log line: only sizes and kinds.
class BrvWebSocketManager : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isConnected READ isConnected WRITE setIsConnected NOTIFY isConnectedChanged)
public:
    struct Timings {
        std::chrono::milliseconds pingPeriod = std::chrono::seconds(10);          // from a pong to the next ping
        std::chrono::milliseconds handshakeTimeout = std::chrono::seconds(60);    // until the connection is open
        std::chrono::milliseconds connectionLifetime = std::chrono::hours(1);     // then it is cut and made anew
        std::chrono::milliseconds firstReconnectDelay = std::chrono::seconds(1);  // doubled after each failure
        std::chrono::milliseconds longestReconnectDelay = std::chrono::seconds(60);
        std::chrono::milliseconds closeGrace = std::chrono::seconds(5);           // for the server's close frame
    };

    explicit BrvWebSocketManager(QObject* parent = nullptr);
    // tls: the TLS settings of its connections (trusted authorities); none takes the shared session's.
    explicit BrvWebSocketManager(Timings timings, std::optional<QSslConfiguration> tls = std::nullopt,
                                 QObject* parent = nullptr);
    ~BrvWebSocketManager() override;

    // True from the open connection to its close or failure. Every assignment is announced.
    bool isConnected() const { return m_isConnected; }
    void setIsConnected(bool connected);

    // Opens a new connection for the stored token and user id, in place of the current one; does
    // nothing when either is missing.
    void start();
    // Closes the connection with close code 1001 (going away) and no reason, and drops it; nothing
    // reconnects afterwards. The connection state follows when the close completes.
    void stop();

    // Reads the current connection's text frames, one at a time, decodes each as a Message and hands
    // it to handler before the next frame is read; a frame that does not decode is dropped, binary
    // frames are only counted. Returns when the connection ends (a loop that should read from a
    // later connection is started again), or at once when there is none. GUI thread only.
    template <typename Message>
    QCoro::Task<> receive(std::function<void(Message)> handler);

    // The largest message taken from the cloud, in one frame or several; a larger one is refused from
    // its frame's header and closes the connection with close code 1009 (too big). The cloud's
    // messages are small records.
    static constexpr quint64 maxMessageBytes = 4 * 1024 * 1024;

    // The socket address for a user: the base URL with the scheme "wss", its host, port and path, and
    // the path segments "api", "magiclink", the user id and "websocket". Invalid when the base URL
    // has no host.
    static QUrl socketUrl(const QUrl& baseUrl, qint64 userId);

    Timings timings() const { return m_timings; }

signals:
    void isConnectedChanged(bool isConnected);

private:
    enum class Ending { reconnect, refusedHandshake, offline, untrustedCertificate };

    // The kind of a text message for the log: its "type" when that is a short name, else "JSON".
    static QString messageKind(const QByteArray& text);
    // The HTTP status of a refused upgrade, from the socket's error text; none for other failures.
    static std::optional<int> handshakeStatus(const QString& errorText);

    void startHere();
    void stopHere();
    // Ends the current connection's frames and closes it with 1001 when open, else cuts it. With
    // followClose the connection state follows the close.
    void detachSocket(bool followClose);
    void receiveFrame(bool isText, QByteArray data);
    void onOpened();
    void onFailed(const QString& reason, Ending ending);
    void abortWith(const QString& reason);   // a time-out of ours: fails the connection, then cuts it
    void onClosed();
    void sendPing();
    void scheduleReconnect();
    Ending endingOf(QAbstractSocket::SocketError error) const;

    Timings m_timings;
    std::optional<QSslConfiguration> m_tls;
    std::atomic<bool> m_isConnected = false;
    QWebSocket* m_socket = nullptr;            // the current connection; a child of this object
    std::shared_ptr<BrvWebSocketFrameQueue> m_frames;   // frames of m_socket
    bool m_opened = false;                     // m_socket's handshake completed
    bool m_ended = false;                      // m_socket completed (failed or closed)
    QList<QSslError> m_sslErrors;
    QTimer m_pingTimer;
    QTimer m_handshakeTimer;
    QTimer m_lifetimeTimer;
    QTimer m_reconnectTimer;
    std::chrono::milliseconds m_nextReconnectDelay;
};

template <typename Message>
QCoro::Task<> BrvWebSocketManager::receive(std::function<void(Message)> handler)
{
    // The loop holds its connection's frames, not this object, which may go away meanwhile.
    const std::shared_ptr<BrvWebSocketFrameQueue> frames = m_frames;
    if (!frames)
        co_return;
    const BrvWebSocketFrameQueue::Reader reader(frames);
    while (true) {
        BrvWebSocketFrameQueue::NextFrame next = frames->next();
        const BrvWebSocketFrameQueue::Received received = co_await next;
        if (!received.frame) {
            Log::d(QStringLiteral("Error receiving message: ") + received.endReason);
            co_return;
        }
        const QByteArray& data = received.frame->data;
        if (!received.frame->isText) {
            Log::d(QStringLiteral("Received binary message: %1 bytes").arg(data.size()));
            continue;
        }
        std::optional<Message> message;
        try {
            message = JsonCoding::decode<Message>(JsonCoding::fromFragment(data));
        } catch (const KorUtilsError&) {
            Log::d(QStringLiteral("Failed to decode message: a text message of %1 bytes was dropped").arg(data.size()));
            continue;
        }
        Log::d(QStringLiteral("Received text message: %1, %2 bytes").arg(messageKind(data)).arg(data.size()));
        handler(std::move(*message));
    }
}
