/*
 * Implements the scripted loopback server. incomingConnection wraps each accepted descriptor in a
 * plain or TLS socket. readRequests buffers that socket's bytes and cuts whole requests off the
 * front with completeRequestLength. answer then picks a reply from the handler, the script queue
 * or the default, and send writes it or plays out its fault. Each request is recorded and
 * announced by requestReceived before it is answered.
 */
#include "tests/support/ApiTestServer.h"

#include "tests/support/Eventually.h"

#include <QHostAddress>
#include <QPointer>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QTimer>

#include <utility>

namespace {

QByteArray reasonPhrase(int status)
{
    // A status not listed still gets a phrase, the generic "Status", so the status line keeps its
    // three parts.
    switch (status) {
    case 200:
        return "OK";
    case 204:
        return "No Content";
    case 301:
        return "Moved Permanently";
    case 302:
        return "Found";
    case 307:
        return "Temporary Redirect";
    case 401:
        return "Unauthorized";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 500:
        return "Internal Server Error";
    case 502:
        return "Bad Gateway";
    case 503:
        return "Service Unavailable";
    default:
        return "Status";
    }
}

// The length of a whole request at the start of buffer, or none while it is incomplete.
std::optional<qsizetype> completeRequestLength(const QByteArray& buffer, RecordedRequest& parsed)
{
    const qsizetype headEnd = buffer.indexOf("\r\n\r\n");
    if (headEnd < 0)
        return std::nullopt;
    // Splitting on '\n' alone leaves a '\r' on each line, and trimmed() removes it.
    const QList<QByteArray> lines = buffer.left(headEnd).split('\n');
    const QList<QByteArray> requestLine = lines.first().trimmed().split(' ');
    // parsed is reset on every call and filled before the body is checked, so only a returned
    // length means it holds a whole request.
    parsed = {};
    // A request line without exactly three space-separated parts leaves method, target and version
    // empty, but the request is still measured and recorded.
    if (requestLine.size() == 3) {
        parsed.method = requestLine[0];
        parsed.target = requestLine[1];
        parsed.version = requestLine[2];
    }
    for (qsizetype index = 1; index < lines.size(); ++index) {
        const QByteArray line = lines[index].trimmed();
        const qsizetype colon = line.indexOf(':');
        // Lines without a colon, or starting with one, are skipped; header order and repeated
        // names are kept.
        if (colon > 0)
            parsed.headers.append({line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
    }
    qsizetype position = headEnd + 4;
    // Chunked framing is chosen over Content-Length. Each chunk is a hex size line (extensions
    // after ';' dropped), the data and a CRLF. For example, "5\r\nhello\r\n0\r\n\r\n" appends
    // hello, then the zero chunk ends the loop with position past its CRLF.
    if (parsed.header("Transfer-Encoding").value_or(QByteArray()).toLower() == "chunked") {
        while (true) {
            const qsizetype lineEnd = buffer.indexOf("\r\n", position);
            if (lineEnd < 0)
                return std::nullopt;
            bool ok = false;
            const qsizetype size = buffer.mid(position, lineEnd - position).split(';').first().trimmed().toLongLong(&ok, 16);
            // A size line that is not hex is handled like missing data, with nullopt.
            if (!ok || buffer.size() < lineEnd + 2 + size + 2)
                return std::nullopt;
            parsed.body += buffer.mid(lineEnd + 2, size);
            position = lineEnd + 2 + size + 2;
            if (size == 0)
                break;
        }
    } else {
        // Without Content-Length the body is empty. For example, headEnd 40 and Content-Length 10
        // need at least 54 buffered bytes, and 54 is returned.
        const qsizetype length = parsed.header("Content-Length").value_or("0").toLongLong();
        if (buffer.size() < position + length)
            return std::nullopt;
        parsed.body = buffer.mid(position, length);
        position += length;
    }
    // raw and the returned length cover only this request, so a pipelined request after it stays
    // in the buffer for the next call.
    parsed.raw = buffer.left(position);
    return position;
}

} // namespace

ScriptedReply ScriptedReply::json(int status, QByteArray body)
{
    return typed(status, "application/json; charset=utf-8", std::move(body));
}

ScriptedReply ScriptedReply::typed(int status, const QByteArray& contentType, QByteArray body)
{
    ScriptedReply reply;
    reply.status = status;
    reply.headers = {{"Content-Type", contentType}};
    reply.body = std::move(body);
    return reply;
}

ScriptedReply ScriptedReply::dicomJson(int status, QByteArray body)
{
    ScriptedReply reply = json(status, std::move(body));
    // The JSON Content-Type is replaced, not added to, so one Content-Type header is sent.
    reply.headers = {{"Content-Type", "application/dicom+json"}};
    return reply;
}

ScriptedReply ScriptedReply::redirect(int status, const QByteArray& location)
{
    ScriptedReply reply;
    reply.status = status;
    reply.headers = {{"Location", location}};
    return reply;
}

std::optional<QByteArray> RecordedRequest::header(const QByteArray& name) const
{
    // Only the first matching header is returned; later values of a repeated name are reached
    // through headers.
    for (const auto& [headerName, value] : headers) {
        if (headerName.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return std::nullopt;
}

QList<QByteArray> RecordedRequest::headerNames() const
{
    QList<QByteArray> names;
    for (const auto& header : headers)
        names << header.first.toLower();
    return names;
}

ApiTestServer::ApiTestServer()
{
    // Port 0 lets the OS pick a free port, which serverPort() reports for url(); a failed bind
    // ends the process.
    if (!listen(QHostAddress::LocalHost, 0))
        qFatal("ApiTestServer: cannot listen on the loopback address: %s", qPrintable(errorString()));
}

ApiTestServer::ApiTestServer(TestCertificateAuthority::Identity identity) : m_identity(std::move(identity))
{
    if (!listen(QHostAddress::LocalHost, 0))
        qFatal("ApiTestServer: cannot listen on the loopback address: %s", qPrintable(errorString()));
}

ApiTestServer::~ApiTestServer()
{
    close();
}

QUrl ApiTestServer::url(const QString& pathAndQuery) const
{
    return QUrl(QStringLiteral("%1://127.0.0.1:%2%3")
                    .arg(m_identity ? QStringLiteral("https") : QStringLiteral("http"))
                    .arg(serverPort())
                    .arg(pathAndQuery));
}

QUrl ApiTestServer::urlByName(const QString& pathAndQuery) const
{
    return QUrl(QStringLiteral("%1://localhost:%2%3")
                    .arg(m_identity ? QStringLiteral("https") : QStringLiteral("http"))
                    .arg(serverPort())
                    .arg(pathAndQuery));
}

void ApiTestServer::enqueue(ScriptedReply reply)
{
    m_script.enqueue(std::move(reply));
}

bool ApiTestServer::waitForRequests(int count, std::chrono::milliseconds timeout)
{
    // Compares against every request recorded since construction, so count is a running total, not
    // a number of new requests.
    return eventually([&] { return m_requests.size() >= count; }, timeout);
}

void ApiTestServer::incomingConnection(qintptr descriptor)
{
    // Counted before the descriptor is taken, so rejected connections count too.
    ++m_connectionCount;
    QTcpSocket* socket = nullptr;
    if (m_identity) {
        auto* secure = new QSslSocket(this);
        if (!secure->setSocketDescriptor(descriptor)) {
            delete secure;
            return;
        }
        QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
        configuration.setLocalCertificateChain(m_identity->chain);
        configuration.setPrivateKey(m_identity->privateKey);
        configuration.setPeerVerifyMode(QSslSocket::VerifyNone);
        secure->setSslConfiguration(configuration);
        // The handshake runs asynchronously; readyRead brings decrypted data only after it
        // completes.
        secure->startServerEncryption();
        socket = secure;
    } else {
        socket = new QTcpSocket(this);
        if (!socket->setSocketDescriptor(descriptor)) {
            delete socket;
            return;
        }
    }
    connect(socket, &QTcpSocket::readyRead, this, [this, socket] { readRequests(socket); });
    // The signal comes from the socket itself, so deletion is deferred; dropping its buffer keeps
    // m_buffers from holding a dangling key.
    connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
        m_buffers.remove(socket);
        socket->deleteLater();
    });
}

void ApiTestServer::readRequests(QTcpSocket* socket)
{
    // The upgrade check runs whenever this socket's buffer is empty, that is, at the start of each
    // request. A false result falls through to plain reading.
    if (m_upgradeHandler && m_buffers.value(socket).isEmpty() && handOverUpgrade(socket))
        return;
    QByteArray& buffer = m_buffers[socket];
    buffer += socket->readAll();
    const qsizetype headEnd = buffer.indexOf("\r\n\r\n");
    using Fault = ScriptedReply::Fault;
    // Request-side faults come only from the script's head, and never when a handler is set.
    const Fault fault = m_handler || m_script.isEmpty() ? Fault::none : m_script.head().fault;
    // They fire only once at least one byte past the blank line is buffered, so a body has begun.
    // A bodiless request leaves the entry to be dequeued by answer as its reply. Firing dequeues
    // the entry, so it is not used as a reply.
    if (headEnd >= 0 && buffer.size() > headEnd + 4) {
        if (fault == Fault::closeMidRequest) {
            m_script.dequeue();
            m_buffers.remove(socket);
            socket->abort();
            return;
        }
        if (fault == Fault::stopReadingMidRequest) {
            m_script.dequeue();
            socket->setReadBufferSize(1);   // Qt stops taking bytes off the connection
            disconnect(socket, &QTcpSocket::readyRead, this, nullptr);
            return;
        }
    }
    RecordedRequest request;
    // Loops so that several pipelined requests in one read are each recorded and answered in
    // order; an incomplete tail waits for the next readyRead.
    while (const std::optional<qsizetype> length = completeRequestLength(buffer, request)) {
        buffer.remove(0, *length);
        m_requests.append(request);
        emit requestReceived();
        answer(socket, request);
    }
}

bool ApiTestServer::handOverUpgrade(QTcpSocket* socket)
{
    // Peeked, not read: the upgrade handler reads the request itself.
    const QByteArray pending = socket->peek(socket->bytesAvailable());
    // true here makes readRequests return without touching the bytes until the head is complete.
    if (!pending.contains("\r\n\r\n"))
        return true;   // the head is not complete yet
    RecordedRequest request;
    // A request that is incomplete, or not a websocket upgrade, returns false, and readRequests
    // then reads it as plain HTTP.
    if (!completeRequestLength(pending, request)
        || request.header("Upgrade").value_or(QByteArray()).compare("websocket", Qt::CaseInsensitive) != 0)
        return false;
    m_buffers.remove(socket);
    // Cutting every connection from this socket to the server keeps readRequests and the
    // disconnect cleanup from acting on a socket the handler now owns.
    socket->disconnect(this);
    m_requests.append(request);
    emit requestReceived();
    m_upgradeHandler(socket);
    return true;
}

void ApiTestServer::answer(QTcpSocket* socket, const RecordedRequest& request)
{
    // A handler overrides the script; once the script is empty the default reply is copied, never
    // consumed.
    ScriptedReply reply = m_handler ? m_handler(request) : (m_script.isEmpty() ? m_defaultReply : m_script.dequeue());
    if (reply.delay.count() > 0) {
        // The client may close during the delay, which deletes the socket; the QPointer lets the
        // timer skip it then.
        QPointer<QTcpSocket> target(socket);
        QTimer::singleShot(reply.delay, this, [this, target, reply] {
            if (target)
                send(target, reply);
        });
        return;
    }
    send(socket, reply);
}

void ApiTestServer::releaseHeldReplies()
{
    // The list is taken before sending, so it starts empty for later holds.
    const auto held = std::exchange(m_heldReplies, {});
    for (const auto& [socket, reply] : held) {
        if (socket)
            send(socket, reply);
    }
}

void ApiTestServer::send(QTcpSocket* socket, const ScriptedReply& reply)
{
    using Fault = ScriptedReply::Fault;
    if (reply.fault == Fault::stall)
        return;
    if (reply.fault == Fault::holdUntilReleased) {
        // Stored with fault none so that the release sends it instead of holding it again.
        ScriptedReply held = reply;
        held.fault = Fault::none;
        m_heldReplies.append({QPointer<QTcpSocket>(socket), held});
        return;
    }
    if (reply.fault == Fault::closeWithoutReply) {
        socket->abort();
        return;
    }
    // Raw replies skip status, headers and the remaining faults; closing after the write marks the
    // end of the bytes.
    if (!reply.raw.isEmpty()) {
        socket->write(reply.raw);
        socket->disconnectFromHost();
        return;
    }
    QByteArray head = "HTTP/1.1 " + QByteArray::number(reply.status) + ' ' + reasonPhrase(reply.status) + "\r\n";
    for (const auto& [name, value] : reply.headers)
        head += name + ": " + value + "\r\n";
    // Content-Length always follows the scripted headers, 0 for an empty body, as in a redirect.
    head += "Content-Length: " + QByteArray::number(reply.body.size()) + "\r\n\r\n";

    if (reply.fault == Fault::closeAfterHeaders) {
        // Content-Length advertises the whole body but only the first half goes out, e.g. 10 bytes
        // of a 21-byte body.
        socket->write(head + reply.body.left(reply.body.size() / 2));
        socket->flush();
        socket->disconnectFromHost();
        return;
    }
    if (reply.fault == Fault::trickle) {
        socket->write(head);
        auto* timer = new QTimer(socket);
        // The lambda is not mutable, so the byte index lives in a shared_ptr it can advance. The
        // timer is a child of the socket and dies with it.
        auto sent = std::make_shared<qsizetype>(0);
        connect(timer, &QTimer::timeout, socket, [socket, timer, sent, body = reply.body] {
            if (*sent >= body.size()) {
                timer->stop();
                return;
            }
            socket->write(body.mid((*sent)++, 1));
        });
        timer->start(reply.trickleInterval);
        return;
    }
    socket->write(head + reply.body);
}
