#pragma once

#include "tests/support/ApiTestServer.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QTcpSocket>

#include <chrono>
#include <functional>
#include <optional>

// The server side of WebSocket connections for the push channel's tests. It takes over the upgrade
// requests of an ApiTestServer (so REST calls and the upgrade share one port, TLS included) and
// speaks the protocol itself, so that a test sees every frame the client sends, pings included.
class WebSocketTestPeer : public QObject {
    Q_OBJECT
public:
    enum Opcode { continuation = 0x0, text = 0x1, binary = 0x2, close = 0x8, ping = 0x9, pong = 0xA };

    struct Frame {
        int opcode = 0;
        QByteArray payload;
        bool masked = false;
        std::chrono::steady_clock::time_point receivedAt;
    };
    struct Connection {
        QPointer<QTcpSocket> socket;
        QByteArray rawHandshake;            // the upgrade request as it arrived
        std::chrono::steady_clock::time_point connectedAt;
        bool upgraded = false;
        bool disconnected = false;
        QList<Frame> frames;                // client frames in order
        std::optional<quint16> closeCode;   // of the client's close frame
    };

    explicit WebSocketTestPeer(ApiTestServer& server);

    // How to answer an upgrade request: none accepts it with 101; a reply refuses it with that reply,
    // or with a stall fault leaves it unanswered, or with a closeWithoutReply fault resets the connection.
    void setHandshakeAnswer(std::function<std::optional<ScriptedReply>(const RecordedRequest&)> answer)
    {
        m_answer = std::move(answer);
    }
    void setAnswersPings(bool answers) { m_answersPings = answers; }

    qsizetype connectionCount() const { return m_connections.size(); }
    const Connection& connection(qsizetype index) const { return m_connections.at(index); }
    // The frames of one kind a connection has sent.
    QList<Frame> framesOf(qsizetype index, int opcode) const;

    void sendText(qsizetype index, const QByteArray& text) { sendFrame(index, Opcode::text, text); }
    void sendBinary(qsizetype index, const QByteArray& data) { sendFrame(index, Opcode::binary, data); }
    void sendClose(qsizetype index, quint16 code);
    void drop(qsizetype index);   // cuts the TCP connection without a close frame

    // Runs the event loop until the condition holds; false after the timeout.
    bool waitFor(const std::function<bool()>& condition, std::chrono::milliseconds timeout = std::chrono::seconds(10));

    static QByteArray acceptKey(const QByteArray& key);   // Sec-WebSocket-Accept for a Sec-WebSocket-Key

signals:
    void changed();

private:
    void takeOver(QTcpSocket* socket);
    void readFrom(qsizetype index);
    void sendFrame(qsizetype index, int opcode, const QByteArray& payload);

    std::function<std::optional<ScriptedReply>(const RecordedRequest&)> m_answer;
    bool m_answersPings = true;
    QList<Connection> m_connections;
    QList<QByteArray> m_buffers;
};
