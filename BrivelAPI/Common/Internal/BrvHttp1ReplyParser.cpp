#include "BrivelAPI/Common/Internal/BrvHttp1ReplyParser.h"

#include <QIODevice>

#include <algorithm>
#include <new>

#include <sys/mman.h>
#include <unistd.h>

namespace {

const QByteArrayView crlf("\r\n");
constexpr qsizetype maxChunkSizeLine = 1024;
constexpr qint64 framingStep = 4096;
// A body at least this large is held in huge pages where the system has them.
constexpr qsizetype hugePagesFrom = 8 * 1024 * 1024;

// Asks the system to back the bytes with huge pages when they are first written: a large body then
// costs one page fault every 2 MB instead of every 4 KB, each of which also zeroes its page. A hint
// only: nothing changes where the system has no huge pages.
void preferHugePages(const char* bytes, qsizetype size)
{
    static const quintptr pageSize = static_cast<quintptr>(sysconf(_SC_PAGESIZE));
    const quintptr start = reinterpret_cast<quintptr>(bytes) & ~(pageSize - 1);
    const quintptr end = (reinterpret_cast<quintptr>(bytes) + static_cast<quintptr>(size) + pageSize - 1)
        & ~(pageSize - 1);
    madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE);
}

bool isToken(QByteArrayView name)
{
    if (name.isEmpty())
        return false;
    return std::all_of(name.begin(), name.end(), [](char c) {
        return c > ' ' && c < 127 && c != ':' && c != '(' && c != ')' && c != ',' && c != ';' && c != '"';
    });
}

// A chunk size: hexadecimal digits only (no sign, no "0x"), or -1.
qint64 hexadecimal(QByteArrayView text)
{
    if (text.isEmpty() || text.size() > 15)
        return -1;
    qint64 value = 0;
    for (const char c : text) {
        const int digit = c >= '0' && c <= '9' ? c - '0'
            : c >= 'a' && c <= 'f'             ? c - 'a' + 10
            : c >= 'A' && c <= 'F'             ? c - 'A' + 10
                                               : -1;
        if (digit < 0)
            return -1;
        value = value * 16 + digit;
    }
    return value;
}

// A length written in digits only (no sign, no spaces), or -1.
qint64 decimal(QByteArrayView text)
{
    if (text.isEmpty() || text.size() > 18)
        return -1;
    qint64 value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return -1;
        value = value * 10 + (c - '0');
    }
    return value;
}

} // namespace

BrvHttp1ReplyParser::State BrvHttp1ReplyParser::feed(QByteArrayView bytes)
{
    if (m_state == State::complete || m_state == State::failed)
        return m_state;
    if (m_consumed == m_buffer.size()) {
        m_buffer.clear();
        m_consumed = 0;
    }
    m_buffer.append(bytes);
    while (m_state == State::head && parseHead()) {
    }
    if (m_state == State::body)
        parseBody();
    return m_state;
}

BrvHttp1ReplyParser::State BrvHttp1ReplyParser::feedFrom(QIODevice& device)
{
    while (m_state == State::head || m_state == State::body) {
        const qint64 available = device.bytesAvailable();
        if (available <= 0)
            break;
        const bool bodyBytes = m_state == State::body && pending().isEmpty()
            && (m_framing != Framing::chunked || m_chunkStep == ChunkStep::data);
        if (!bodyBytes) {
            // A head, a chunk's framing, or what is left of bytes read with it: small, so read in
            // small steps, and the body's bytes behind them go straight in on the next turn.
            const QByteArray bytes = device.read(std::min<qint64>(available, framingStep));
            if (bytes.isEmpty())
                break;
            feed(bytes);
        } else if (!readBodyFrom(device, available)) {
            break;
        }
    }
    return m_state;
}

// The body's bytes from the device into the room after the body: the one copy a large body's bytes
// go through here. False when nothing could be read or the body was refused.
bool BrvHttp1ReplyParser::readBodyFrom(QIODevice& device, qint64 available)
{
    const qint64 wanted = m_framing == Framing::untilClose ? available : std::min(m_remaining, available);
    if (m_body.size() + wanted > m_bodyLimit) {
        tooLarge();
        return false;
    }
    if (!makeRoom(wanted))
        return false;
    const qsizetype start = m_body.size();
    m_body.resize(start + static_cast<qsizetype>(wanted));   // within the capacity: the new bytes are not set
    const qint64 read = device.read(m_body.data() + start, wanted);
    m_body.resize(start + static_cast<qsizetype>(std::max<qint64>(read, 0)));
    if (read <= 0)
        return false;
    if (m_framing != Framing::untilClose)
        m_remaining -= read;
    if (m_remaining == 0 && m_framing == Framing::length)
        m_state = State::complete;
    else if (m_remaining == 0 && m_framing == Framing::chunked)
        m_chunkStep = ChunkStep::dataEnd;
    return true;
}

// Room for count more bytes after the body. A body of unknown length grows in doubling steps by
// reallocation, which the system does for a large buffer by moving its pages, never its bytes.
bool BrvHttp1ReplyParser::makeRoom(qint64 count)
{
    const qint64 needed = m_body.size() + count;
    if (needed <= m_body.capacity())
        return true;
    reserveBody(std::max(needed, std::min<qint64>(2 * qint64(m_body.capacity()), m_bodyLimit)));
    return m_state != State::failed;
}

BrvHttp1ReplyParser::State BrvHttp1ReplyParser::endOfInput()
{
    m_endedByClose = true;
    if (m_state == State::body && m_framing == Framing::untilClose)
        m_state = State::complete;
    return m_state;
}

bool BrvHttp1ReplyParser::leavesConnectionReusable() const
{
    if (m_state != State::complete || m_endedByClose || !m_http11 || !pending().isEmpty())
        return false;
    for (const auto& [name, value] : m_headers) {
        if (name.compare("Connection", Qt::CaseInsensitive) != 0)
            continue;
        for (const QByteArray& option : value.split(',')) {
            if (option.trimmed().compare("close", Qt::CaseInsensitive) == 0)
                return false;
        }
    }
    return true;
}

// Removes count bytes from the front of what is pending; the buffer is compacted only once most of it is
// dealt with, so that each byte is moved a bounded number of times.
void BrvHttp1ReplyParser::consume(qsizetype count)
{
    m_searched = 0;
    m_consumed += count;
    if (m_consumed == m_buffer.size()) {
        m_buffer.clear();
        m_consumed = 0;
    } else if (m_consumed > framingStep && m_consumed > m_buffer.size() / 2) {
        m_buffer.remove(0, m_consumed);
        m_consumed = 0;
    }
}

bool BrvHttp1ReplyParser::parseHead()
{
    // Only the bytes not yet searched, and the three before them that may begin the end.
    const QByteArrayView head = pending();
    const qsizetype from = std::max<qsizetype>(0, m_searched - 3);
    const qsizetype found = head.sliced(from).indexOf(QByteArrayView("\r\n\r\n"));
    const qsizetype end = found < 0 ? -1 : from + found;
    m_searched = head.size();
    if (end < 0 ? head.size() > maxHeadSize : end + 4 > maxHeadSize) {
        fail(QStringLiteral("The reply's header is larger than %1 KB.").arg(maxHeadSize / 1024));
        return false;
    }
    if (end < 0)
        return false;
    const bool taken = takeHead(head.first(end + 2));
    if (m_state != State::failed)
        consume(end + 4);
    return taken;
}

// The head without its empty last line; true when it was an interim reply and another head follows.
bool BrvHttp1ReplyParser::takeHead(QByteArrayView head)
{
    const qsizetype statusEnd = head.indexOf(crlf);
    const QByteArrayView statusLine = head.first(statusEnd);
    // "HTTP/1.x NNN reason", the reason possibly empty.
    const bool wellFormed = statusLine.size() >= 12 && statusLine.startsWith("HTTP/1.") && statusLine[7] >= '0'
        && statusLine[7] <= '9' && statusLine[8] == ' ' && (statusLine.size() == 12 || statusLine[12] == ' ');
    const qint64 status = wellFormed ? decimal(statusLine.sliced(9, 3)) : -1;
    if (status < 100 || status > 599) {
        fail(QStringLiteral("The reply is not an HTTP/1.1 reply."));
        return false;
    }
    QList<QPair<QByteArray, QByteArray>> headers;
    for (qsizetype position = statusEnd + 2; position < head.size();) {
        if (headers.size() == maxHeaderFields) {
            fail(QStringLiteral("The reply has more than %1 header fields.").arg(maxHeaderFields));
            return false;
        }
        const qsizetype lineEnd = head.indexOf(crlf, position);
        const QByteArrayView line = head.sliced(position, lineEnd - position);
        position = lineEnd + 2;
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0 || !isToken(line.first(colon))) {
            fail(QStringLiteral("The reply has a malformed header field."));
            return false;
        }
        headers.append({line.first(colon).toByteArray(), line.sliced(colon + 1).trimmed().toByteArray()});
    }
    if (status < 200) {
        if (status == 101) {
            fail(QStringLiteral("The server switched protocols, which was not asked for."));
            return false;
        }
        return true;   // an interim reply: the final one follows
    }

    m_statusCode = static_cast<int>(status);
    m_http11 = statusLine[7] == '1';
    m_reasonPhrase = statusLine.size() > 13 ? statusLine.sliced(13).toByteArray() : QByteArray();
    m_headers = std::move(headers);
    std::optional<qint64> length;
    bool chunked = false;
    bool otherCoding = false;
    for (const auto& [name, value] : std::as_const(m_headers)) {
        if (name.compare("Transfer-Encoding", Qt::CaseInsensitive) == 0) {
            const QByteArray last = value.split(',').last().trimmed().toLower();
            chunked = last == "chunked";
            otherCoding = !chunked;
        } else if (name.compare("Content-Length", Qt::CaseInsensitive) == 0) {
            const qint64 declared = decimal(value);
            if (declared < 0 || (length && *length != declared)) {
                fail(QStringLiteral("The reply's Content-Length is not valid."));
                return false;
            }
            length = declared;
        }
    }
    m_state = State::body;
    if (m_bodyless || m_statusCode == 204 || m_statusCode == 304) {
        m_state = State::complete;
    } else if (chunked) {
        m_framing = Framing::chunked;
    } else if (otherCoding || !length) {
        m_framing = Framing::untilClose;
    } else if (*length > m_bodyLimit && !m_bodyTakenAsItArrives) {
        tooLarge();
    } else {
        m_framing = Framing::length;
        m_remaining = *length;
        if (m_remaining == 0)
            m_state = State::complete;
        else if (!m_bodyTakenAsItArrives)
            reserveBody(*length);
    }
    return false;
}

bool BrvHttp1ReplyParser::parseBody()
{
    switch (m_framing) {
    case Framing::untilClose:
        if (appendBody(pending()))
            consume(pending().size());
        return false;
    case Framing::length:
        if (takeExpectedBytes() && m_remaining == 0)
            m_state = State::complete;
        return false;
    case Framing::chunked:
        while (m_state == State::body && parseChunks()) {
        }
        return false;
    }
    return false;
}

// Moves what is buffered of the bytes still expected into the body; false when the body refused them.
bool BrvHttp1ReplyParser::takeExpectedBytes()
{
    const qsizetype taken = static_cast<qsizetype>(std::min<qint64>(m_remaining, pending().size()));
    if (!appendBody(pending().first(taken)))
        return false;
    consume(taken);
    m_remaining -= taken;
    return true;
}

// One step of the chunked coding; false when it needs more bytes.
bool BrvHttp1ReplyParser::parseChunks()
{
    if (m_chunkStep == ChunkStep::data) {
        if (pending().isEmpty() || !takeExpectedBytes())
            return false;
        if (m_remaining == 0)
            m_chunkStep = ChunkStep::dataEnd;
        return true;
    }
    // A line longer than its limit fails whether its end has arrived yet or not. A size or data-end line
    // has at most maxChunkSizeLine bytes; the trailer's lines count together against maxHeadSize.
    const QByteArrayView waiting = pending();
    const qsizetype from = std::max<qsizetype>(0, m_searched - 1);
    const qsizetype found = waiting.sliced(from).indexOf(crlf);
    const qsizetype lineEnd = found < 0 ? -1 : from + found;
    m_searched = lineEnd < 0 ? waiting.size() : 0;
    const qsizetype lineLimit = m_chunkStep == ChunkStep::trailer ? maxHeadSize - m_trailerSize - 2 : maxChunkSizeLine;
    const qsizetype lineLength = lineEnd < 0 ? waiting.size() - (waiting.endsWith('\r') ? 1 : 0) : lineEnd;
    if (lineLength > lineLimit) {
        if (m_chunkStep == ChunkStep::trailer)
            fail(QStringLiteral("The reply's header is larger than %1 KB.").arg(maxHeadSize / 1024));
        else
            fail(QStringLiteral("The reply's chunked body is malformed."));
        return false;
    }
    if (lineEnd < 0)
        return false;
    const QByteArrayView line = waiting.first(lineEnd);
    switch (m_chunkStep) {
    case ChunkStep::size: {
        const qsizetype extension = line.indexOf(';');
        const qint64 size = hexadecimal((extension < 0 ? line : line.first(extension)).trimmed());
        consume(lineEnd + 2);
        if (size < 0) {
            fail(QStringLiteral("The reply's chunked body is malformed."));
            return false;
        }
        m_remaining = size;
        m_chunkStep = size == 0 ? ChunkStep::trailer : ChunkStep::data;
        return true;
    }
    case ChunkStep::dataEnd:
        consume(lineEnd + 2);
        if (lineEnd != 0) {
            fail(QStringLiteral("The reply's chunked body is malformed."));
            return false;
        }
        m_chunkStep = ChunkStep::size;
        return true;
    case ChunkStep::trailer:
        m_trailerSize += lineEnd + 2;
        consume(lineEnd + 2);
        if (lineEnd == 0)
            m_state = State::complete;
        return true;
    case ChunkStep::data:
        break;
    }
    return false;
}

bool BrvHttp1ReplyParser::appendBody(QByteArrayView bytes)
{
    if (m_body.size() + bytes.size() > m_bodyLimit) {
        tooLarge();
        return false;
    }
    if (!makeRoom(bytes.size()))
        return false;
    m_body.append(bytes);
    return true;
}

// Room for a body of length bytes in one buffer, filled in place as its bytes arrive.
void BrvHttp1ReplyParser::reserveBody(qint64 length)
{
    try {
        m_body.reserve(static_cast<qsizetype>(length));
        if (m_body.capacity() >= hugePagesFrom)
            preferHugePages(m_body.constData(), m_body.capacity());
    } catch (const std::bad_alloc&) {
        fail(QStringLiteral("The reply is larger than the memory that can hold it."));
    }
}

void BrvHttp1ReplyParser::tooLarge()
{
    fail(QStringLiteral("The reply is larger than %1 MB.").arg(m_bodyLimit / (1024 * 1024)));
}

BrvHttp1ReplyParser::State BrvHttp1ReplyParser::fail(QString reason)
{
    m_state = State::failed;
    m_failure = std::move(reason);
    m_buffer.clear();
    m_consumed = 0;
    m_body.clear();
    m_headers.clear();
    return m_state;
}
