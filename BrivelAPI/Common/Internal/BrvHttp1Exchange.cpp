#include "BrivelAPI/Common/Internal/BrvHttp1Exchange.h"

#include <QIODevice>
#include <QNetworkProxy>
#include <QSslSocket>
#include <QTcpSocket>

#include <algorithm>

namespace {

bool isOwnHeader(const QByteArray& name)
{
    for (const char* own : {"Host", "Content-Length", "Connection", "Transfer-Encoding", "Expect"}) {
        if (name.compare(own, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// As Qt's own HTTP client tells these failures.
QNetworkReply::NetworkError networkError(QAbstractSocket::SocketError error)
{
    switch (error) {
    case QAbstractSocket::ConnectionRefusedError:
        return QNetworkReply::ConnectionRefusedError;
    case QAbstractSocket::RemoteHostClosedError:
        return QNetworkReply::RemoteHostClosedError;
    case QAbstractSocket::HostNotFoundError:
        return QNetworkReply::HostNotFoundError;
    case QAbstractSocket::SocketTimeoutError:
        return QNetworkReply::TimeoutError;
    case QAbstractSocket::SslHandshakeFailedError:
        return QNetworkReply::SslHandshakeFailedError;
    default:
        return QNetworkReply::UnknownNetworkError;
    }
}

} // namespace

BrvHttp1Exchange::BrvHttp1Exchange(Request request, std::unique_ptr<QIODevice> body, QTcpSocket* keptSocket)
    : m_request(std::move(request)), m_keptSocket(keptSocket),
      m_parser(m_request.verb == "HEAD", m_request.replyBodyLimit)
{
    if (m_request.sink)
        m_parser.setBodyTakenAsItArrives();   // a body the sink declines is held within the limit
    if (body) {
        m_bodySize = body->size();
        m_body = body.release();
        m_body->setParent(this);
    }
}

BrvHttp1Exchange::~BrvHttp1Exchange() = default;

void BrvHttp1Exchange::start()
{
    if (m_keptSocket && adoptKeptSocket())
        return;
    const QUrl& url = m_request.url;
    const QString host = url.host();
    if (m_request.tls) {
        auto* socket = new QSslSocket(this);
        QSslConfiguration configuration = *m_request.tls;
        configuration.setAllowedNextProtocols({QSslConfiguration::NextProtocolHttp1_1});
        socket->setSslConfiguration(configuration);
        m_socket = socket;
        m_secureSocket = socket;
    } else {
        m_socket = new QTcpSocket(this);
        connect(m_socket, &QTcpSocket::connected, this, &BrvHttp1Exchange::proceed);
    }
    // Used only where no proxy applies (see BrvTransfer): never the application's proxy by itself.
    m_socket->setProxy(QNetworkProxy::NoProxy);
    // The socket reads into its buffer no more than the parser takes from it at once, so that the
    // buffer's memory is used again instead of new pages for each read of a large reply.
    m_socket->setReadBufferSize(readBufferSize);
    watchSocket();
    if (m_secureSocket)
        m_secureSocket->connectToHostEncrypted(host, static_cast<quint16>(url.port(443)));
    else
        m_socket->connectToHost(host, static_cast<quint16>(url.port(80)));
}

// A connection kept from an earlier request, when it is still open with nothing waiting on it; false
// (and it is closed) otherwise, and a new one is made. Over TLS its peer is judged again, by the
// same signal a new connection gives, before a byte is sent.
bool BrvHttp1Exchange::adoptKeptSocket()
{
    QTcpSocket* socket = std::exchange(m_keptSocket, nullptr);
    socket->setParent(this);
    auto* secure = qobject_cast<QSslSocket*>(socket);
    if (socket->state() != QAbstractSocket::ConnectedState || socket->bytesAvailable() > 0
        || (secure && !secure->isEncrypted()) || bool(secure) != m_request.tls.has_value()) {
        delete socket;
        return false;
    }
    m_socket = socket;
    m_secureSocket = secure;
    m_reused = true;
    watchSocket();
    if (m_secureSocket)
        QMetaObject::invokeMethod(this, [this] {
            if (!m_finished)
                emit encrypted(m_secureSocket->sslConfiguration());
        }, Qt::QueuedConnection);
    else
        QMetaObject::invokeMethod(this, &BrvHttp1Exchange::proceed, Qt::QueuedConnection);
    return true;
}

void BrvHttp1Exchange::watchSocket()
{
    if (m_secureSocket) {
        connect(m_secureSocket, &QSslSocket::sslErrors, this, &BrvHttp1Exchange::sslErrors);
        connect(m_secureSocket, &QSslSocket::encrypted, this,
                [this] { emit encrypted(m_secureSocket->sslConfiguration()); });
        // Its bytesWritten tells of bytes encrypted, not sent: the room in the socket shows only here.
        connect(m_secureSocket, &QSslSocket::encryptedBytesWritten, this, &BrvHttp1Exchange::sendBody);
    }
    connect(m_socket, &QTcpSocket::bytesWritten, this, &BrvHttp1Exchange::onBytesWritten);
    connect(m_socket, &QTcpSocket::readyRead, this, &BrvHttp1Exchange::onReadyRead);
    connect(m_socket, &QTcpSocket::errorOccurred, this, &BrvHttp1Exchange::onSocketError);
    connect(m_socket, &QTcpSocket::disconnected, this, &BrvHttp1Exchange::onSocketError);
}

void BrvHttp1Exchange::proceed()
{
    if (m_finished)
        return;
    m_socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    const QByteArray bytes = head();
    m_headSize = bytes.size();
    m_socket->write(bytes);
    sendBody();
}

QByteArray BrvHttp1Exchange::head() const
{
    const QUrl& url = m_request.url;
    QByteArray target = url.toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority | QUrl::RemoveFragment);
    if (target.isEmpty())
        target = "/";
    QByteArray host = url.host(QUrl::FullyEncoded).toUtf8();
    if (host.contains(':'))
        host = '[' + host + ']';
    const int defaultPort = m_request.tls ? 443 : 80;
    if (url.port(defaultPort) != defaultPort)
        host += ':' + QByteArray::number(url.port());

    QByteArray bytes = m_request.verb + ' ' + target + " HTTP/1.1\r\nHost: " + host + "\r\n";
    for (const auto& [name, value] : m_request.headers) {
        if (!isOwnHeader(name))
            bytes += name + ": " + value + "\r\n";
    }
    // Persistent, as HTTP/1.1 has it: servers frame the reply by its length or in chunks, where its
    // end is told apart from a cut connection, and the connection may carry the next request.
    if (m_body)
        bytes += "Content-Length: " + QByteArray::number(m_bodySize) + "\r\n";
    return bytes + "\r\n";
}

// Keeps at most two blocks waiting in the socket, enough to keep it busy, little to hold in memory;
// and reads no further than readAhead past the acknowledged progress.
void BrvHttp1Exchange::sendBody()
{
    while (!m_finished && m_headSize > 0 && m_queued < m_bodySize && waitingBytes() < blockSize
           && m_queued < m_acknowledged + readAhead) {
        const qint64 wanted = std::min(blockSize, m_bodySize - m_queued);
        QByteArray block(wanted, Qt::Uninitialized);
        const qint64 read = m_body->read(block.data(), wanted);
        if (read <= 0)
            return finish(QNetworkReply::UnknownContentError,
                          QStringLiteral("The request body could not be read: ") + m_body->errorString());
        block.truncate(read);
        m_socket->write(block);
        m_queued += read;
    }
}

void BrvHttp1Exchange::acknowledge(qint64 sent)
{
    m_acknowledged = std::max(m_acknowledged, sent);
    sendBody();
}

qint64 BrvHttp1Exchange::waitingBytes() const
{
    return m_socket->bytesToWrite() + (m_secureSocket ? m_secureSocket->encryptedBytesToWrite() : 0);
}

void BrvHttp1Exchange::onBytesWritten(qint64 bytes)
{
    m_written += bytes;
    const qint64 sent = std::clamp(m_written - m_headSize, qint64(0), m_bodySize);
    if (m_body && sent != m_reported && !m_finished) {
        m_reported = sent;
        emit uploadProgress(sent, m_bodySize);
    }
    sendBody();
}

void BrvHttp1Exchange::onReadyRead()
{
    if (m_finished)
        return;
    m_replyStarted = m_replyStarted || m_socket->bytesAvailable() > 0;
    const bool hadHead = m_parser.headComplete();
    const BrvHttp1ReplyParser::State state = m_parser.feedFrom(*m_socket);
    if (state == BrvHttp1ReplyParser::State::failed)
        return finish(QNetworkReply::ProtocolFailure, m_parser.failure());
    if (!hadHead && m_parser.headComplete()) {
        emit headReceived(m_parser.statusCode(), m_parser.reasonPhrase(), m_parser.headers());
        m_sinking = m_request.sink && m_request.sink->accepts(m_parser.statusCode(), m_parser.headers());
        startScanning();
    }
    if (m_sinking && !passToSink())
        return;
    if (state == BrvHttp1ReplyParser::State::complete)
        return finish(QNetworkReply::NoError, {});
    if (m_scanner)
        m_scanner->scan(m_parser.body());
    if (m_parser.headComplete() && !m_receivedReportPending && bodyBytesReceived() != m_receivedReported)
        reportReceived();
}

// The body's bytes read so far go to the sink, and at its end the sink is told; false when the sink
// refused them, which fails the reply.
bool BrvHttp1Exchange::passToSink()
{
    const QByteArray bytes = m_parser.takeBody();
    m_sunk += bytes.size();
    const bool taken = bytes.isEmpty() || m_request.sink->write(bytes);
    if (taken && (m_parser.state() != BrvHttp1ReplyParser::State::complete || m_request.sink->finish()))
        return true;
    // Not a transport failure that a retry could mend: what was sent cannot be taken.
    finish(QNetworkReply::UnknownContentError, m_request.sink->failure());
    return false;
}

qint64 BrvHttp1Exchange::bodyBytesReceived() const
{
    return m_sunk + m_parser.body().size();
}

void BrvHttp1Exchange::startScanning()
{
    if (!m_request.multipartReply)
        return;
    for (const auto& [name, value] : m_parser.headers()) {
        if (name.compare("Content-Type", Qt::CaseInsensitive) != 0)
            continue;
        if (const std::optional<QByteArray> boundary = BrvMultipartScanner::boundary(value))
            m_scanner.emplace(*boundary);
        return;
    }
}

void BrvHttp1Exchange::acknowledgeReceived()
{
    m_receivedReportPending = false;
    if (!m_finished && bodyBytesReceived() != m_receivedReported)
        reportReceived();
}

void BrvHttp1Exchange::reportReceived()
{
    m_receivedReported = bodyBytesReceived();
    m_receivedReportPending = true;
    emit downloadProgress(m_receivedReported);
}

// The connection failed or ended: the end of a reply that runs until it, or a failure.
void BrvHttp1Exchange::onSocketError()
{
    if (m_finished)
        return;
    if (m_socket->bytesAvailable() > 0)
        onReadyRead();
    if (m_finished)
        return;
    if (m_parser.endOfInput() == BrvHttp1ReplyParser::State::complete) {
        if (m_sinking && !passToSink())
            return;
        return finish(QNetworkReply::NoError, {});
    }
    QAbstractSocket::SocketError error = m_socket->error();
    if (error == QAbstractSocket::UnknownSocketError)   // closed without an error
        error = QAbstractSocket::RemoteHostClosedError;
    const QString text = error == QAbstractSocket::RemoteHostClosedError
        ? QStringLiteral("The server closed the connection before its reply was complete.")
        : m_socket->errorString();
    // A kept connection its peer closed before a byte of the reply: the request may go again on a new one.
    m_staleConnection = m_reused && !m_replyStarted;
    finish(networkError(error), text);
}

void BrvHttp1Exchange::finish(QNetworkReply::NetworkError error, const QString& errorText)
{
    // The last count of the reply's bytes comes before the end, whatever the receiver acknowledged.
    if (error == QNetworkReply::NoError && m_parser.headComplete() && bodyBytesReceived() != m_receivedReported)
        reportReceived();
    m_finished = true;
    std::optional<BrvMultipartScanner::Layout> layout;
    if (error == QNetworkReply::NoError && m_scanner)
        layout = m_scanner->finish(m_parser.body());
    m_socket->disconnect(this);
    // Kept only when the whole request went and the whole reply came by its own framing, with nothing
    // after it: then the next request meets the connection as a new one would.
    QTcpSocket* kept = nullptr;
    if (error == QNetworkReply::NoError && m_parser.leavesConnectionReusable() && m_queued == m_bodySize
        && m_socket->state() == QAbstractSocket::ConnectedState && m_socket->bytesAvailable() == 0
        && m_socket->bytesToWrite() == 0) {
        kept = m_socket;
        kept->setParent(nullptr);
    } else {
        m_socket->abort();
    }
    // Moved out, so that the receiver holds the only reference to the body's buffer.
    emit finished(error, errorText,
                  std::make_shared<QByteArray>(error == QNetworkReply::NoError ? m_parser.takeBody() : QByteArray()),
                  layout, kept, m_staleConnection);
}
