#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QPair>
#include <QString>

// Reads one HTTP/1.1 reply as its bytes arrive: the status line and header fields (interim 1xx
// replies skipped), then the body framed by Content-Length, by the chunked coding, or by the end of
// the connection. A reply that is not HTTP, or whose head or body passes its limit, fails with a
// text that says why; nothing of it is kept.
class BrvHttp1ReplyParser {
public:
    static constexpr qsizetype maxHeadSize = 64 * 1024;
    static constexpr qint64 maxBodySize = 64 * 1024 * 1024;

    enum class State { head, body, complete, failed };

    // bodyless: the reply to a HEAD request, which has header fields but never a body.
    explicit BrvHttp1ReplyParser(bool bodyless = false) : m_bodyless(bodyless) {}

    State feed(QByteArrayView bytes);
    // The peer closed the connection: completes a body that runs until then. Anything else
    // unfinished stays as it is (the caller reports the lost connection).
    State endOfInput();

    State state() const { return m_state; }
    bool headComplete() const { return m_state == State::body || m_state == State::complete; }
    int statusCode() const { return m_statusCode; }
    const QByteArray& reasonPhrase() const { return m_reasonPhrase; }
    const QList<QPair<QByteArray, QByteArray>>& headers() const { return m_headers; }
    const QByteArray& body() const { return m_body; }
    const QString& failure() const { return m_failure; }

private:
    enum class Framing { length, chunked, untilClose };
    enum class ChunkStep { size, data, dataEnd, trailer };

    bool parseHead();    // false: more bytes are needed (or the parser failed)
    bool parseBody();    // false: more bytes are needed
    bool parseChunks();
    bool takeExpectedBytes();
    bool takeHead(QByteArrayView head);
    bool appendBody(QByteArrayView bytes);
    State fail(QString reason);

    bool m_bodyless = false;
    State m_state = State::head;
    QByteArray m_buffer;   // bytes not yet consumed
    int m_statusCode = 0;
    QByteArray m_reasonPhrase;
    QList<QPair<QByteArray, QByteArray>> m_headers;
    Framing m_framing = Framing::untilClose;
    qint64 m_remaining = 0;   // of the declared length, or of the current chunk
    ChunkStep m_chunkStep = ChunkStep::size;
    qsizetype m_trailerSize = 0;
    QByteArray m_body;
    QString m_failure;
};
