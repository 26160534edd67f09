/*
 * Takes each upgrade request the ApiTestServer hands over, answers or refuses its handshake as the
 * test scripted, then decodes the client's frames into that connection's record, answering pings
 * and close frames itself. A connection's index is its position in both m_connections and
 * m_buffers; both lists only grow, so the index captured in a socket's slots stays valid. Each
 * change of state emits changed(), so tests can wait on the recorded state with waitFor().
 */
#include "tests/support/WebSocketTestPeer.h"

#include "tests/support/Eventually.h"

#include <QCryptographicHash>
#include <QtEndian>

#include <sys/socket.h>

#include <chrono>

namespace {

// Trimming drops the name's spaces and the "\r" that splitting on "\n" leaves; the first matching
// line wins, and an empty value comes back when none matches.
QByteArray headerValue(const QByteArray& head, const QByteArray& name)
{
    for (const QByteArray& line : head.split('\n')) {
        const qsizetype colon = line.indexOf(':');
        if (colon > 0 && line.left(colon).trimmed().compare(name, Qt::CaseInsensitive) == 0)
            return line.mid(colon + 1).trimmed();
    }
    return {};
}

// Only a request line of exactly three space-separated parts fills method, target and version;
// header lines with nothing before the colon are skipped, and duplicates are kept in order.
RecordedRequest parseHead(const QByteArray& head)
{
    RecordedRequest request;
    const QList<QByteArray> lines = head.split('\n');
    const QList<QByteArray> requestLine = lines.first().trimmed().split(' ');
    if (requestLine.size() == 3) {
        request.method = requestLine[0];
        request.target = requestLine[1];
        request.version = requestLine[2];
    }
    for (qsizetype index = 1; index < lines.size(); ++index) {
        const QByteArray line = lines[index].trimmed();
        const qsizetype colon = line.indexOf(':');
        if (colon > 0)
            request.headers.append({line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
    }
    request.raw = head;
    return request;
}

} // namespace

WebSocketTestPeer::WebSocketTestPeer(ApiTestServer& server)
{
    // Each upgrade request the server receives from now on becomes a connection of this peer.
    server.setUpgradeHandler([this](QTcpSocket* socket) { takeOver(socket); });
}

QList<WebSocketTestPeer::Frame> WebSocketTestPeer::framesOf(qsizetype index, int opcode) const
{
    QList<Frame> frames;
    for (const Frame& frame : m_connections.at(index).frames) {
        if (frame.opcode == opcode)
            frames << frame;
    }
    return frames;
}

void WebSocketTestPeer::sendClose(qsizetype index, quint16 code)
{
    // The close payload is just the code as two big-endian bytes, e.g. 1000 becomes 0x03 0xE8,
    // with no reason text.
    QByteArray payload(2, '\0');
    qToBigEndian(code, payload.data());
    sendFrame(index, Opcode::close, payload);
}

void WebSocketTestPeer::drop(qsizetype index)
{
    // The socket pointer is cleared once the socket is destroyed, so dropping a connection that is
    // already gone does nothing.
    if (QTcpSocket* socket = m_connections.at(index).socket)
        socket->abort();
}

bool WebSocketTestPeer::waitFor(const std::function<bool()>& condition, std::chrono::milliseconds timeout)
{
    return eventually(condition, timeout);
}

QByteArray WebSocketTestPeer::acceptKey(const QByteArray& key)
{
    // The protocol's fixed GUID is appended to the client's key, hashed with SHA-1 and sent as
    // base64.
    return QCryptographicHash::hash(key + "258EAFA5-E914-47DA-95CA-C5AB0DC85B11", QCryptographicHash::Sha1).toBase64();
}

void WebSocketTestPeer::takeOver(QTcpSocket* socket)
{
    // The peer takes ownership, so the socket lives as long as the peer and its records.
    socket->setParent(this);
    const qsizetype index = m_connections.size();
    Connection connection;
    connection.socket = socket;
    connection.connectedAt = std::chrono::steady_clock::now();
    m_connections.append(connection);
    m_buffers.append(QByteArray());
    connect(socket, &QTcpSocket::readyRead, this, [this, index] { readFrom(index); });
    connect(socket, &QTcpSocket::disconnected, this, [this, index] {
        m_connections[index].disconnected = true;
        emit changed();
    });
    // Bytes that arrived before readyRead was connected are read at once.
    readFrom(index);
}

void WebSocketTestPeer::readFrom(qsizetype index)
{
    Connection& connection = m_connections[index];
    QByteArray& buffer = m_buffers[index];
    if (!connection.socket)
        return;
    // Bytes pile up across reads, because a handshake or a frame may arrive in several pieces.
    buffer += connection.socket->readAll();

    // Until a whole head has arrived nothing is decoded as frames.
    if (connection.rawHandshake.isEmpty()) {
        const qsizetype headEnd = buffer.indexOf("\r\n\r\n");
        if (headEnd < 0)
            return;
        // Any bytes after the blank line stay in the buffer and are decoded as frames below.
        connection.rawHandshake = buffer.left(headEnd + 4);
        buffer.remove(0, headEnd + 4);
        const RecordedRequest request = parseHead(connection.rawHandshake);
        if (const std::optional<ScriptedReply> refusal = m_answer ? m_answer(request) : std::nullopt) {
            // The request gets no answer and the socket stays open.
            if (refusal->fault == ScriptedReply::Fault::stall)
                return;
            if (refusal->fault == ScriptedReply::Fault::closeWithoutReply) {
                // A reset, as a crashed or restarted server gives: no linger, so the close sends RST.
                const linger reset{1, 0};
                ::setsockopt(static_cast<int>(connection.socket->socketDescriptor()), SOL_SOCKET, SO_LINGER, &reset,
                             sizeof reset);
                connection.socket->abort();
                emit changed();
                return;
            }
            // The status line always carries the reason "Refused"; the scripted headers follow,
            // then the body's length and Connection: close.
            QByteArray reply = "HTTP/1.1 " + QByteArray::number(refusal->status) + " Refused\r\n";
            for (const auto& [name, value] : refusal->headers)
                reply += name + ": " + value + "\r\n";
            reply += "Content-Length: " + QByteArray::number(refusal->body.size()) + "\r\nConnection: close\r\n\r\n";
            connection.socket->write(reply + refusal->body);
            connection.socket->disconnectFromHost();
            emit changed();
            return;
        }
        connection.socket->write("HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                                 "Sec-WebSocket-Accept: "
                                 + acceptKey(headerValue(connection.rawHandshake, "Sec-WebSocket-Key")) + "\r\n\r\n");
        connection.upgraded = true;
        emit changed();
    }

    // Client frames: FIN and opcode, the mask bit and length (7, 16 or 64 bits), the mask, the payload.
    while (buffer.size() >= 2) {
        const auto byte = [&buffer](qsizetype at) { return static_cast<quint8>(buffer.at(at)); };
        const bool masked = byte(1) & 0x80;
        quint64 length = byte(1) & 0x7F;
        qsizetype position = 2;
        // Length 126 means a 16-bit length follows, 127 a 64-bit one. For second byte 0xFE the
        // frame is masked, its length sits in bytes 2 and 3, its mask in bytes 4 to 7, and its
        // payload starts at byte 8.
        if (length == 126) {
            if (buffer.size() < 4)
                return;
            length = qFromBigEndian<quint16>(buffer.constData() + 2);
            position = 4;
        } else if (length == 127) {
            if (buffer.size() < 10)
                return;
            length = qFromBigEndian<quint64>(buffer.constData() + 2);
            position = 10;
        }
        const qsizetype maskAt = position;
        if (masked)
            position += 4;
        // An incomplete frame stays in the buffer until more bytes arrive.
        if (static_cast<quint64>(buffer.size() - position) < length)
            return;
        Frame frame;
        frame.opcode = byte(0) & 0x0F;
        frame.masked = masked;
        frame.receivedAt = std::chrono::steady_clock::now();
        frame.payload = buffer.mid(position, static_cast<qsizetype>(length));
        if (masked) {
            // Each payload byte is XORed with the mask byte at its offset modulo 4.
            for (qsizetype at = 0; at < frame.payload.size(); ++at)
                frame.payload[at] = static_cast<char>(frame.payload.at(at) ^ buffer.at(maskAt + at % 4));
        }
        buffer.remove(0, position + static_cast<qsizetype>(length));
        connection.frames.append(frame);

        // The pong carries the ping's payload; setAnswersPings(false) leaves pings unanswered.
        if (frame.opcode == Opcode::ping && m_answersPings)
            sendFrame(index, Opcode::pong, frame.payload);
        if (frame.opcode == Opcode::close) {
            if (frame.payload.size() >= 2)
                connection.closeCode = qFromBigEndian<quint16>(frame.payload.constData());
            // The reply carries the client's code back, or is empty when the client sent none.
            sendFrame(index, Opcode::close, frame.payload.left(2));
            connection.socket->disconnectFromHost();
        }
        emit changed();
        // The socket may be gone after the close or after the slots of changed() ran, and then
        // decoding stops.
        if (!connection.socket)
            return;
    }
}

void WebSocketTestPeer::sendFrame(qsizetype index, int opcode, const QByteArray& payload)
{
    QTcpSocket* socket = m_connections.at(index).socket;
    // Nothing is sent on a connection whose socket is gone.
    if (!socket)
        return;
    QByteArray frame;
    // Server frames are single, final and unmasked.
    frame.append(static_cast<char>(0x80 | opcode));
    // A 300-byte text payload gets header 0x81, 126, 0x01, 0x2C: 126 marks the two-byte length
    // that follows.
    if (payload.size() < 126) {
        frame.append(static_cast<char>(payload.size()));
    } else if (payload.size() <= 0xFFFF) {
        frame.append(static_cast<char>(126));
        QByteArray length(2, '\0');
        qToBigEndian(static_cast<quint16>(payload.size()), length.data());
        frame.append(length);
    } else {
        frame.append(static_cast<char>(127));
        QByteArray length(8, '\0');
        qToBigEndian(static_cast<quint64>(payload.size()), length.data());
        frame.append(length);
    }
    socket->write(frame + payload);
}
