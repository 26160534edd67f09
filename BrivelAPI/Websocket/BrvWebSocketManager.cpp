/*
 * Runs the push channel's connection life cycle on this object's thread. startHere builds a fresh
 * socket and frame queue. The socket's signals feed onOpened, onClosed, onFailed and receiveFrame.
 * detachSocket retires a socket before it is replaced or stopped. The m_opened and m_ended flags
 * let each socket complete only once, and disconnecting a retired socket keeps its late signals
 * out. Four single-shot timers drive the pings, the handshake deadline, the connection lifetime
 * and the back-off reconnect, whose delay resets on each open and on stop.
 */
#include "BrivelAPI/Websocket/BrvWebSocketManager.h"

#include "BrivelAPI/Common/BrvSessionManager.h"
#include "BrivelAPI/Common/NetworkReachability.h"
#include "BrivelAPI/Common/NetworkSettings.h"
#include "BrivelAPI/Common/UrlPath.h"

#include <QJsonObject>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QThread>
#include <QWebSocket>

#include <algorithm>

namespace {

const QString timedOutText = QStringLiteral("The request timed out.");

// Runs fn on the object's thread: at once when already there, else queued.
template <typename Fn>
void runOnThreadOf(QObject* object, Fn fn)
{
    // On the owning thread the call runs at once, so start() is synchronous there. From any other
    // thread it is queued, so all state is only touched on one thread.
    if (QThread::currentThread() == object->thread())
        fn();
    else
        QMetaObject::invokeMethod(object, std::move(fn), Qt::QueuedConnection);
}

} // namespace

BrvWebSocketManager::BrvWebSocketManager(QObject* parent) : BrvWebSocketManager(Timings(), std::nullopt, parent) {}

BrvWebSocketManager::BrvWebSocketManager(Timings timings, std::optional<QSslConfiguration> tls, QObject* parent)
    : QObject(parent),
      m_timings(timings),
      m_tls(std::move(tls)),
      m_pingTimer(this),   // children, so that they move with this object to the GUI thread
      m_handshakeTimer(this),
      m_lifetimeTimer(this),
      m_reconnectTimer(this),
      m_nextReconnectDelay(timings.firstReconnectDelay)
{
    // Single-shot timers do not repeat. The ping timer is rearmed by each pong, and the reconnect
    // timer by each failure.
    for (QTimer* timer : {&m_pingTimer, &m_handshakeTimer, &m_lifetimeTimer, &m_reconnectTimer})
        timer->setSingleShot(true);
    // A ping period or back-off is never shorter than set.
    m_pingTimer.setTimerType(Qt::PreciseTimer);
    m_reconnectTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_pingTimer, &QTimer::timeout, this, [this] { sendPing(); });
    connect(&m_handshakeTimer, &QTimer::timeout, this, [this] {
        // The m_opened check ignores a time-out that was already queued when the handshake
        // completed.
        if (m_socket && !m_opened)
            abortWith(timedOutText);
    });
    connect(&m_lifetimeTimer, &QTimer::timeout, this, [this] {
        // This cuts even a healthy connection once connectionLifetime has passed since start.
        // abortWith then schedules a reconnect through the back-off.
        if (m_socket && !m_ended)
            abortWith(timedOutText);
    });
    connect(&m_reconnectTimer, &QTimer::timeout, this, [this] { startHere(); });
}

BrvWebSocketManager::~BrvWebSocketManager()
{
    // The socket is a child and is destroyed after this body runs. Disconnecting it first keeps
    // its signals from reaching a half-destroyed object. Ending the queue resumes loops that still
    // await frames.
    if (m_socket)
        m_socket->disconnect(this);
    if (m_frames)
        m_frames->end(QStringLiteral("The push channel was shut down."));
}

void BrvWebSocketManager::setIsConnected(bool connected)
{
    m_isConnected = connected;
    emit isConnectedChanged(connected);
}

void BrvWebSocketManager::start()
{
    runOnThreadOf(this, [this] { startHere(); });
}

void BrvWebSocketManager::stop()
{
    runOnThreadOf(this, [this] { stopHere(); });
}

QUrl BrvWebSocketManager::socketUrl(const QUrl& baseUrl, qint64 userId)
{
    if (!baseUrl.isValid() || baseUrl.host().isEmpty())
        return {};
    QUrl url = baseUrl;
    url.setScheme(QStringLiteral("wss"));
    return UrlPath::appendingPathComponents(
        url,
        {QStringLiteral("api"), QStringLiteral("magiclink"), QString::number(userId), QStringLiteral("websocket")});
}

QString BrvWebSocketManager::messageKind(const QByteArray& text)
{
    // A letter followed by at most 39 letters, digits or underscores. "ChatMessageNew" is logged
    // as it stands, while "a b" or a 41-character type becomes "JSON".
    static const QRegularExpression name(QStringLiteral("^[A-Za-z][A-Za-z0-9_]{0,39}$"));
    const QJsonValue json = [&text] {
        try {
            return JsonCoding::fromFragment(text);
        } catch (const KorUtilsError&) {
            // Text that does not parse becomes an undefined value. Its empty object has no "type",
            // so the kind falls back to "JSON".
            return QJsonValue();
        }
    }();
    const QString type = json.toObject().value(QStringLiteral("type")).toString();
    return name.match(type).hasMatch() ? type : QStringLiteral("JSON");
}

void BrvWebSocketManager::startHere()
{
    // Without a token or user id nothing changes: the current connection and any pending reconnect
    // are left as they are.
    const std::optional<QString> token = NetworkSettings::token();
    if (!token)
        return;
    const std::optional<qint64> userId = NetworkSettings::userId();
    if (!userId)
        return;
    const QUrl url = socketUrl(NetworkSettings::baseUrl(), *userId);
    if (!url.isValid()) {
        Log::d(QStringLiteral("invalid websocket url"));
        return;
    }

    // Stopping a pending reconnect keeps it from opening a second connection on top of this one.
    // The old socket is retired without followClose, so its close cannot touch the state, which is
    // reset here instead.
    m_reconnectTimer.stop();
    detachSocket(false);
    if (m_isConnected)
        setIsConnected(false);   // the new connection is not open yet

    // The socket is parented to this object, so it lives on the same thread and is deleted with
    // it.
    auto* socket = new QWebSocket(QString(), QWebSocketProtocol::VersionLatest, this);
    m_socket = socket;
    m_frames = std::make_shared<BrvWebSocketFrameQueue>();
    m_opened = false;
    m_ended = false;
    m_sslErrors.clear();
    // Explicit TLS settings take precedence. Otherwise the shared session's configuration is read
    // again at each start.
    socket->setSslConfiguration(m_tls.value_or(BrvSessionManager::shared().sslConfiguration()));
    // Qt's own limits are about 2 GB per message, held in memory until it is whole.
    socket->setMaxAllowedIncomingMessageSize(maxMessageBytes);
    socket->setMaxAllowedIncomingFrameSize(maxMessageBytes);

    // Only the current socket is connected: a replaced one is detached first, so its late signals change nothing.
    connect(socket, &QWebSocket::connected, this, [this] { onOpened(); });
    connect(socket, &QWebSocket::disconnected, this, [this] { onClosed(); });
    connect(socket, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), this,
            [this](QAbstractSocket::SocketError error) { onFailed(m_socket->errorString(), endingOf(error)); });
    // SSL errors are remembered so that endingOf classes a later error or close as an untrusted
    // certificate.
    connect(socket, &QWebSocket::sslErrors, this, [this](const QList<QSslError>& errors) { m_sslErrors = errors; });
    // Each pong rearms the timer, so the next ping goes a ping period after the answer. If a pong
    // never comes, the pings stop until the lifetime timer cuts the connection.
    connect(socket, &QWebSocket::pong, this, [this] { m_pingTimer.start(m_timings.pingPeriod); });
    connect(socket, &QWebSocket::textMessageReceived, this, [this](const QString& message) {
        receiveFrame(true, message.toUtf8());
    });
    connect(socket, &QWebSocket::binaryMessageReceived, this, [this](const QByteArray& message) {
        receiveFrame(false, message);
    });

    QNetworkRequest request(url);
    // The token is sent as the raw Authorization value, with no scheme prefix added.
    request.setRawHeader("Authorization", token->toUtf8());
    // Both deadlines start before open(). The handshake deadline is stopped in onOpened, while the
    // lifetime deadline runs for the whole connection.
    m_handshakeTimer.start(m_timings.handshakeTimeout);
    m_lifetimeTimer.start(m_timings.connectionLifetime);
    socket->open(request);
}

void BrvWebSocketManager::stopHere()
{
    m_reconnectTimer.stop();
    // Resetting the delay makes the back-off after a later start begin at firstReconnectDelay
    // again.
    m_nextReconnectDelay = m_timings.firstReconnectDelay;
    detachSocket(true);
}

void BrvWebSocketManager::detachSocket(bool followClose)
{
    m_pingTimer.stop();
    m_handshakeTimer.stop();
    m_lifetimeTimer.stop();
    // Ending the queue before dropping it resumes every waiting loop. Loops that still hold the
    // queue keep it alive and read the end reason.
    if (m_frames) {
        m_frames->end(QStringLiteral("The connection was closed."));
        m_frames.reset();
    }
    if (!m_socket)
        return;
    QWebSocket* socket = std::exchange(m_socket, nullptr);
    socket->disconnect(this);
    // A socket that never opened, has already ended or is no longer connected has no close
    // handshake to wait for. It is cut and deleted on a later event-loop turn.
    if (!m_opened || m_ended || socket->state() != QAbstractSocket::ConnectedState) {
        socket->abort();
        socket->deleteLater();
        return;
    }
    if (followClose) {
        // The connection state follows the close, which may complete at once; a connection started
        // meanwhile owns the state instead.
        connect(socket, &QWebSocket::disconnected, this, [this] {
            // A null m_socket means no newer connection has started since the stop; otherwise that
            // connection owns the state.
            if (!m_socket && m_isConnected) {
                Log::d(QStringLiteral("WebSocket connection closed"));
                setIsConnected(false);
            }
        });
    }
    // Going away: the server answers the close frame, or the connection is cut after a grace period.
    connect(socket, &QWebSocket::disconnected, socket, &QObject::deleteLater);
    // The socket is the context object, so this abort is dropped if the socket is deleted first
    // after a prompt close.
    QTimer::singleShot(m_timings.closeGrace, socket, [socket] { socket->abort(); });
    socket->close(QWebSocketProtocol::CloseCodeGoingAway);
}

void BrvWebSocketManager::receiveFrame(bool isText, QByteArray data)
{
    // The size is read before the data is moved into the queue.
    const qsizetype size = data.size();
    // push refuses the frame when no loop is attached or the queue has ended; the frame is then
    // only logged.
    if (m_frames && m_frames->push({isText, std::move(data)}))
        return;
    Log::d(QStringLiteral("A %1 message of %2 bytes arrived while nothing reads the push channel")
               .arg(isText ? QStringLiteral("text") : QStringLiteral("binary"))
               .arg(size));
}

void BrvWebSocketManager::onOpened()
{
    m_opened = true;
    m_handshakeTimer.stop();
    // A successful open resets the back-off, so the next failure waits only firstReconnectDelay.
    m_nextReconnectDelay = m_timings.firstReconnectDelay;
    Log::d(QStringLiteral("WebSocket connection established successfully"));
    setIsConnected(true);
    sendPing();   // only now: a ping frame before the upgrade would break the handshake
}

void BrvWebSocketManager::onFailed(const QString& reason, Ending ending)
{
    // A socket completes only once. A second error, or an error after onClosed, is ignored, and so
    // is an error from a socket already replaced.
    if (!m_socket || m_ended)
        return;
    m_ended = true;
    m_pingTimer.stop();
    m_handshakeTimer.stop();
    m_lifetimeTimer.stop();
    m_socket->disconnect(this);   // the dead socket stays until the next start() or stop()
    // m_frames is set and reset together with m_socket, so it is non-null here.
    m_frames->end(reason);
    Log::d(QStringLiteral("WebSocket connection aborted: ") + reason);
    setIsConnected(false);
    switch (ending) {
    case Ending::reconnect:
        scheduleReconnect();
        break;
    case Ending::refusedHandshake:
        Log::d(QStringLiteral("The server refused the push channel; it is not reopened until the next start"));
        break;
    case Ending::offline:
        Log::d(QStringLiteral("This computer is offline; the push channel is not reopened until the next start"));
        break;
    case Ending::untrustedCertificate:
        Log::d(QStringLiteral("The server's certificate is not trusted; the push channel is not reopened"));
        break;
    }
}

void BrvWebSocketManager::abortWith(const QString& reason)
{
    // Aborting only after onFailed has disconnected the socket keeps the abort's own error and
    // disconnected signals from being handled a second time.
    QWebSocket* socket = m_socket;
    onFailed(reason, Ending::reconnect);
    if (socket)
        socket->abort();
}

void BrvWebSocketManager::onClosed()
{
    if (!m_socket || m_ended)
        return;
    if (!m_opened) {
        // Cut before the upgrade completed, with no error reported.
        onFailed(m_socket->errorString(), endingOf(m_socket->error()));
        return;
    }
    // A clean close after the open schedules no reconnect, and the handshake timer was already
    // stopped by onOpened.
    m_ended = true;
    m_pingTimer.stop();
    m_lifetimeTimer.stop();
    m_socket->disconnect(this);
    m_frames->end(QStringLiteral("The connection was closed."));
    Log::d(QStringLiteral("WebSocket connection closed"));
    setIsConnected(false);
}

void BrvWebSocketManager::sendPing()
{
    if (!m_socket || m_ended)
        return;   // the chain ends with its connection
    // If the socket is in any other state, this ping is skipped. No pong then rearms the timer, so
    // the chain of pings stops.
    if (m_socket->state() != QAbstractSocket::ConnectedState) {
        Log::d(QStringLiteral("Sending PING failed: ") + m_socket->errorString());
        return;
    }
    m_socket->ping();
}

void BrvWebSocketManager::scheduleReconnect()
{
    Log::d(QStringLiteral("Reconnecting the push channel in %1 ms").arg(m_nextReconnectDelay.count()));
    m_reconnectTimer.start(m_nextReconnectDelay);
    // The delay doubles up to longestReconnectDelay. With the default timings the waits run 1, 2,
    // 4, 8, 16 and 32 s, and then 60 s each, because 64 s is capped.
    m_nextReconnectDelay = std::min(m_nextReconnectDelay * 2, m_timings.longestReconnectDelay);
}

std::optional<int> BrvWebSocketManager::handshakeStatus(const QString& errorText)
{
    // The WebSocket client reports a refused upgrade only in its error text, with the reply's status.
    static const QRegularExpression status(QStringLiteral("status code: (\\d{3})\\b"));
    // An error text containing "status code: 403" gives 403; a text without that pattern gives
    // none.
    const QRegularExpressionMatch match = status.match(errorText);
    if (!match.hasMatch())
        return std::nullopt;
    return match.captured(1).toInt();
}

BrvWebSocketManager::Ending BrvWebSocketManager::endingOf(QAbstractSocket::SocketError error) const
{
    // Any SSL error seen on this socket outweighs whatever socket error is reported.
    if (!m_sslErrors.isEmpty() || error == QAbstractSocket::SslHandshakeFailedError)
        return Ending::untrustedCertificate;
    // A reset, an overloaded server or a gateway in between may be gone on the next try; only the
    // server saying no to these credentials is final.
    if (!m_opened && error == QAbstractSocket::ConnectionRefusedError) {
        // Only a refused connection before the open is checked for a status. A refused upgrade
        // with 502 or 503 falls through and is retried.
        const std::optional<int> status = handshakeStatus(m_socket ? m_socket->errorString() : QString());
        if (status == 401 || status == 403)
            return Ending::refusedHandshake;
    }
    const QString host = m_socket ? m_socket->requestUrl().host() : QString();
    // Loopback hosts skip the offline check, so a local server keeps being retried even when there
    // is no network.
    if (!NetworkReachability::isLoopbackHost(host) && !NetworkReachability::hasNetworkConnection())
        return Ending::offline;
    return Ending::reconnect;
}
