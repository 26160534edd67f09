// Reading an HTTP/1.1 reply as its bytes arrive: wherever the reads cut it, the outcome is that of the
// reply read whole; malformed status lines and chunk sizes are refused.
#include "BrivelAPI/Common/Internal/BrvHttp1ReplyParser.h"

#include <QBuffer>

#include <gtest/gtest.h>

#include <optional>

namespace {

using State = BrvHttp1ReplyParser::State;

// Everything the parser exposes once input ends. Outcomes are compared whole, so any difference in
// state, status, reason, headers, body or failure text between two readings shows up.
struct Outcome {
    State state = State::head;
    int statusCode = 0;
    QByteArray reasonPhrase;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    QString failure;
    bool operator==(const Outcome&) const = default;
};

// gtest calls this to print an Outcome in failure messages, giving sizes rather than raw bytes.
void PrintTo(const Outcome& outcome, std::ostream* out)
{
    *out << "state " << int(outcome.state) << ", status " << outcome.statusCode << ", " << outcome.headers.size()
         << " fields, body of " << outcome.body.size() << " bytes, failure \"" << outcome.failure.toStdString() << '"';
}

Outcome outcomeOf(BrvHttp1ReplyParser& parser)
{
    // End of input is signalled first. That lets a body delimited by the connection closing
    // complete, and lets a cut reply settle: a head that never ends stays in head.
    parser.endOfInput();
    return Outcome{parser.state(), parser.statusCode(), parser.reasonPhrase(), parser.headers(), parser.body(),
                   parser.failure()};
}

// Fed in pieces that end at the cuts, each a copy of its own.
Outcome fed(const QByteArray& reply, const QList<qsizetype>& cuts)
{
    BrvHttp1ReplyParser parser;
    // With cuts {3, 7} on a 10-byte reply, the pieces fed are bytes 0–2, 3–6 and 7–9; with no
    // cuts, the whole reply goes in one piece.
    qsizetype from = 0;
    for (const qsizetype cut : cuts) {
        parser.feed(QByteArray(reply.constData() + from, cut - from));
        from = cut;
    }
    parser.feed(QByteArray(reply.constData() + from, reply.size() - from));
    return outcomeOf(parser);
}

// Read from devices that each hold one piece, as the exchange reads its socket.
Outcome readFromDevices(const QByteArray& reply, qsizetype cut)
{
    BrvHttp1ReplyParser parser;
    // Cuts run from 1 to size − 1, so both pieces are non-empty.
    for (const QByteArray& piece : {reply.first(cut), reply.sliced(cut)}) {
        QByteArray bytes = piece;
        QBuffer device(&bytes);
        device.open(QIODevice::ReadOnly);
        parser.feedFrom(device);
    }
    return outcomeOf(parser);
}

QByteArray oneByteChunks(const QByteArray& body)
{
    QByteArray chunked;
    // Each byte becomes its own chunk, "1\r\n" + byte + "\r\n", so n bytes give 6n bytes plus the
    // closing "0\r\n\r\n".
    for (const char byte : body)
        chunked += "1\r\n" + QByteArray(1, byte) + "\r\n";
    return chunked + "0\r\n\r\n";
}

QByteArray manyFields(int count)
{
    QByteArray fields;
    for (int i = 0; i < count; ++i)
        fields += "X-Field-" + QByteArray::number(i) + ": " + QByteArray::number(i) + "\r\n";
    return fields;
}

struct Reply {
    const char* name;
    QByteArray bytes;
    State state;           // after the whole reply and the end of input
    // Left empty for replies that fail or carry no body.
    QByteArray body = {};
};

const QByteArray chunkedHead = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";

// Paired rows mark the limits the parser keeps. A size line of "3;" plus 1,022 bytes (1,024 in
// all) passes, while one byte more fails. 100 header fields pass and 101 fail. Status 599 passes,
// while 600, 999 and 099 fail. A 2,000-byte trailer line passes, but a trailer of maxHeadSize
// bytes fails.
const Reply replies[] = {
    {"a declared length", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\nA: b\r\n\r\nhello", State::complete, "hello"},
    {"an interim reply first", "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 201 Created\r\nContent-Length: 2\r\n\r\nok",
     State::complete, "ok"},
    {"a body until the connection ends", "HTTP/1.1 200 OK\r\n\r\nuntil the end", State::complete, "until the end"},
    {"chunks with extensions and a trailer",
     chunkedHead + "5;name=value\r\nhello\r\n1 ; x\r\n!\r\n0\r\nTrailer: yes\r\n\r\n", State::complete, "hello!"},
    {"one-byte chunks", chunkedHead + oneByteChunks("one byte at a time"), State::complete, "one byte at a time"},
    {"a chunk extension of 1,024 bytes", chunkedHead + "3;" + QByteArray(1022, 'e') + "\r\nabc\r\n0\r\n\r\n",
     State::complete, "abc"},
    {"a chunk extension of 1,025 bytes", chunkedHead + "3;" + QByteArray(1023, 'e') + "\r\nabc\r\n0\r\n\r\n",
     State::failed},
    {"a long trailer line", chunkedHead + "3\r\nabc\r\n0\r\nX: " + QByteArray(2000, 't') + "\r\n\r\n", State::complete,
     "abc"},
    {"a trailer past the head's limit",
     chunkedHead + "0\r\nX: " + QByteArray(BrvHttp1ReplyParser::maxHeadSize, 't') + "\r\n\r\n", State::failed},
    {"a chunk size written with 0x", chunkedHead + "0x5\r\nhello\r\n0\r\n\r\n", State::failed},
    {"a chunk size with a sign", chunkedHead + "+5\r\nhello\r\n0\r\n\r\n", State::failed},
    {"a chunk size that is no number", chunkedHead + "g\r\nhello\r\n0\r\n\r\n", State::failed},
    {"chunk data longer than its size", chunkedHead + "3\r\nhello\r\n0\r\n\r\n", State::failed},
    {"status 599", "HTTP/1.1 599 Odd\r\nContent-Length: 0\r\n\r\n", State::complete},
    {"status 999", "HTTP/1.1 999 Odd\r\nContent-Length: 0\r\n\r\n", State::failed},
    {"status 600", "HTTP/1.1 600 Odd\r\nContent-Length: 0\r\n\r\n", State::failed},
    {"status 099", "HTTP/1.1 099 Odd\r\nContent-Length: 0\r\n\r\n", State::failed},
    {"not HTTP", "SSH-2.0-OpenSSH\r\n\r\n", State::failed},
    {"a malformed header field", "HTTP/1.1 200 OK\r\nno colon\r\n\r\n", State::failed},
    {"100 header fields", "HTTP/1.1 200 OK\r\n" + manyFields(99) + "Content-Length: 1\r\n\r\nx", State::complete, "x"},
    {"101 header fields", "HTTP/1.1 200 OK\r\n" + manyFields(100) + "Content-Length: 1\r\n\r\nx", State::failed},
    {"a head that never ends", "HTTP/1.1 200 OK\r\nA: b\r\n", State::head},
    {"a cut chunked body", chunkedHead + "5\r\nhel", State::body, "hel"},
};

// Every cut of a reply; of a reply past 4 KB, those near its start and end and a spread between.
QList<qsizetype> cutsOf(qsizetype size)
{
    QList<qsizetype> cuts;
    for (qsizetype cut = 1; cut < size; ++cut) {
        // For a 10,000-byte reply: cuts 1–255, cuts 9,745–9,999, and the 19 multiples of 509
        // between them, 529 in all.
        if (size <= 4096 || cut < 256 || cut > size - 256 || cut % 509 == 0)
            cuts << cut;
    }
    return cuts;
}

} // namespace

TEST(BrvHttp1ReplyParserTest, EveryTwoPieceSplitGivesTheOutcomeOfTheWholeReply)
{
    for (const Reply& reply : replies) {
        SCOPED_TRACE(reply.name);
        const Outcome whole = fed(reply.bytes, {});
        EXPECT_EQ(whole.state, reply.state) << whole.failure.toStdString();
        EXPECT_EQ(whole.body, reply.body);
        for (const qsizetype cut : cutsOf(reply.bytes.size())) {
            // Both ways of reading must match the reply read whole: pieces fed directly, and
            // pieces read from devices.
            EXPECT_EQ(fed(reply.bytes, {cut}), whole) << "cut at " << cut;
            EXPECT_EQ(readFromDevices(reply.bytes, cut), whole) << "cut at " << cut;
            if (HasFailure())
                break;   // one cut tells enough
        }
    }
}

TEST(BrvHttp1ReplyParserTest, ByteByByteGivesTheOutcomeOfTheWholeReply)
{
    for (const Reply& reply : replies) {
        SCOPED_TRACE(reply.name);
        QList<qsizetype> everyByte;
        for (qsizetype cut = 1; cut < reply.bytes.size(); ++cut)
            everyByte << cut;
        // Feeding size − 1 one-byte pieces must end exactly as one whole feed does.
        EXPECT_EQ(fed(reply.bytes, everyByte), fed(reply.bytes, {}));
    }
}

TEST(BrvHttp1ReplyParserTest, ManyOneByteChunksAndALargeHeadAreReadWhole)
{
    // Read in one piece, so that no read boundary limits how much each step looks at again.
    const QByteArray body(200'000, 'b');
    // 200,000 bytes become 200,000 chunks of 6 bytes each, so the chunked body is 1,200,005 bytes.
    const Outcome chunked = fed(chunkedHead + oneByteChunks(body), {});
    EXPECT_EQ(chunked.state, State::complete);
    EXPECT_EQ(chunked.body, body);

    // 99 numbered fields plus X-Large make 100 fields. No length is given, so end of input
    // completes the reply with an empty body.
    QByteArray head = "HTTP/1.1 200 OK\r\n" + manyFields(99) + "X-Large: " + QByteArray(60'000, 'v') + "\r\n\r\n";
    QList<qsizetype> everyByte;
    for (qsizetype cut = 1; cut < head.size(); ++cut)
        everyByte << cut;
    const Outcome large = fed(head, everyByte);
    EXPECT_EQ(large.state, State::complete) << large.failure.toStdString();
    EXPECT_EQ(large.headers.size(), 100);
}
