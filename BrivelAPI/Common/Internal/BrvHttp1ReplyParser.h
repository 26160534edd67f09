#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QPair>
#include <QString>

#include <utility>

class QIODevice;

// Reads one HTTP/1.1 reply as its bytes arrive: the status line and header fields (interim 1xx
// replies skipped), then the body framed by Content-Length, by the chunked coding, or by the end of
// the connection. A body of a declared length goes into one buffer of that size, the bytes straight
// from the caller's device into it (feedFrom). A reply that is not HTTP, or whose head or body
// passes its limit, fails with a text that says why; nothing of it is kept. The outcome is the same
// however the bytes are split, and each byte is looked at a bounded number of times.
class BrvHttp1ReplyParser {
public:
    static constexpr qsizetype maxHeadSize = 64 * 1024;
    static constexpr qsizetype maxHeaderFields = 100;   // as Qt's own replies take
    static constexpr qint64 maxBodySize = 64 * 1024 * 1024;
    // Of a reply that Qt's client reads whole (the cloud's JSON records and lists, the update feed,
    // the terms), which stay far below it.
    static constexpr qint64 maxRecordBodySize = 8 * 1024 * 1024;
    // Of a reply asked for as large (BrvHttpRequest::largeReply): a study held in memory.
    static constexpr qint64 maxLargeBodySize = qint64(8) * 1024 * 1024 * 1024;

    enum class State { head, body, complete, failed };

    // bodyless: the reply to a HEAD request, which has header fields but never a body.
    // bodyLimit: the largest body taken.
    explicit BrvHttp1ReplyParser(bool bodyless = false, qint64 bodyLimit = maxBodySize)
        : m_bodyless(bodyless), m_bodyLimit(bodyLimit)
    {
    }

    // The caller takes the body as it arrives (takeBody() after each feed): no buffer of the declared
    // length is set aside, and the body limit bounds what is held at once, not the whole body.
    void setBodyTakenAsItArrives() { m_bodyTakenAsItArrives = true; }

    State feed(QByteArrayView bytes);
    // Reads what the device holds: the body's bytes straight into the body's buffer, the head and
    // the chunks' framing through feed().
    State feedFrom(QIODevice& device);
    // The peer closed the connection: completes a body that runs until then. Anything else
    // unfinished stays as it is (the caller reports the lost connection).
    State endOfInput();

    State state() const { return m_state; }
    bool headComplete() const { return m_state == State::body || m_state == State::complete; }
    int statusCode() const { return m_statusCode; }
    const QByteArray& reasonPhrase() const { return m_reasonPhrase; }
    const QList<QPair<QByteArray, QByteArray>>& headers() const { return m_headers; }
    const QByteArray& body() const { return m_body; }
    // The body, moved out: its buffer is no longer shared with the parser.
    QByteArray takeBody() { return std::exchange(m_body, {}); }
    const QString& failure() const { return m_failure; }
    // Whether the connection may carry another request: the reply ended by its own framing (its
    // length, the last chunk, or a status without a body) rather than by the connection's end, it is
    // HTTP/1.1 and does not ask for the connection to close, and nothing came after it.
    bool leavesConnectionReusable() const;

private:
    enum class Framing { length, chunked, untilClose };
    enum class ChunkStep { size, data, dataEnd, trailer };

    bool parseHead();    // false: more bytes are needed (or the parser failed)
    bool parseBody();    // false: more bytes are needed
    bool parseChunks();
    bool takeExpectedBytes();
    bool takeHead(QByteArrayView head);
    bool appendBody(QByteArrayView bytes);
    bool readBodyFrom(QIODevice& device, qint64 available);
    bool makeRoom(qint64 count);
    QByteArrayView pending() const { return QByteArrayView(m_buffer).sliced(m_consumed); }
    void consume(qsizetype count);
    void reserveBody(qint64 length);
    void tooLarge();
    State fail(QString reason);

    bool m_bodyless = false;
    qint64 m_bodyLimit = maxBodySize;
    bool m_bodyTakenAsItArrives = false;
    bool m_http11 = false;
    bool m_endedByClose = false;
    State m_state = State::head;
    QByteArray m_buffer;   // bytes received, of which the first m_consumed are dealt with
    qsizetype m_consumed = 0;
    qsizetype m_searched = 0;   // bytes pending looked through for the end of a head or line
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
