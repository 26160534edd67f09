#include "BrivelAPI/Common/Internal/BrvMultipartStreamSplitter.h"

#include "BrivelAPI/Common/Internal/BrvMultipartScanner.h"

#include <algorithm>

namespace {

const QByteArrayView partHeadersEnd("\r\n\r\n");
const QByteArrayView closingDashes("--");

} // namespace

BrvMultipartStreamSplitter::BrvMultipartStreamSplitter(QByteArray boundary, Handlers handlers)
    : m_firstDelimiter("--" + boundary), m_nextDelimiter("\r\n--" + boundary), m_handlers(std::move(handlers))
{
    if (boundary.isEmpty() || boundary.size() > BrvMultipartScanner::maxBoundaryLength)
        m_step = Step::failed;
}

bool BrvMultipartStreamSplitter::feed(QByteArrayView bytes)
{
    while (!bytes.isEmpty()) {
        qsizetype taken = 0;
        switch (m_step) {
        case Step::firstDelimiter:
            taken = takeFirstDelimiter(bytes);
            break;
        case Step::afterDelimiter:
            taken = takeAfterDelimiter(bytes);
            break;
        case Step::headers:
            taken = takeHeaders(bytes);
            break;
        case Step::part:
            taken = takePart(bytes);
            break;
        case Step::closed:
            return true;   // what follows the closing delimiter is ignored
        case Step::failed:
            return false;
        }
        bytes = bytes.sliced(taken);
    }
    return !failed();
}

bool BrvMultipartStreamSplitter::finish()
{
    return m_step == Step::closed;
}

bool BrvMultipartStreamSplitter::fail()
{
    m_step = Step::failed;
    m_held.clear();
    return false;
}

// Bytes before the first delimiter are skipped; the last few are held, for the delimiter may begin there.
qsizetype BrvMultipartStreamSplitter::takeFirstDelimiter(QByteArrayView bytes)
{
    QByteArray joined = m_held;
    joined.append(bytes);
    const qsizetype first = joined.indexOf(m_firstDelimiter);
    if (first < 0) {
        m_held = joined.right(m_firstDelimiter.size() - 1);
        return bytes.size();
    }
    const qsizetype taken = first + m_firstDelimiter.size() - m_held.size();   // at least 1: m_held is shorter
    m_held.clear();
    m_step = Step::afterDelimiter;
    return taken;
}

// Two bytes after a delimiter tell the closing one ("--") from the start of a part.
qsizetype BrvMultipartStreamSplitter::takeAfterDelimiter(QByteArrayView bytes)
{
    const qsizetype taken = std::min(bytes.size(), closingDashes.size() - m_held.size());
    m_held.append(bytes.first(taken));
    if (m_held.size() < closingDashes.size())
        return taken;
    if (m_held == closingDashes) {
        m_held.clear();
        m_step = Step::closed;
        return taken;
    }
    m_step = Step::headers;   // the two bytes are the first of the part's header lines
    return taken;
}

// A part's headers end with an empty line within maxPartHeaderBytes, and before the next delimiter
// begins; the bytes held past them are the part's first.
qsizetype BrvMultipartStreamSplitter::takeHeaders(QByteArrayView bytes)
{
    const qsizetype delimiterSize = m_nextDelimiter.pattern().size();
    const qsizetype room = BrvMultipartScanner::maxPartHeaderBytes + partHeadersEnd.size() + delimiterSize;
    const qsizetype taken = std::min(bytes.size(), room - m_held.size());
    m_held.append(bytes.first(taken));
    const qsizetype end = m_held.indexOf(partHeadersEnd);
    const qsizetype next = m_nextDelimiter.indexIn(m_held);
    if (end < 0 || end + partHeadersEnd.size() > BrvMultipartScanner::maxPartHeaderBytes + partHeadersEnd.size()) {
        if (next >= 0 || m_held.size() >= BrvMultipartScanner::maxPartHeaderBytes + partHeadersEnd.size())
            fail();
        return taken;
    }
    const qsizetype bodyStart = end + partHeadersEnd.size();
    if (next >= 0 && next < bodyStart) {
        fail();
        return taken;
    }
    // A delimiter that begins before the blank line ends is seen only once enough bytes follow it.
    if (next < 0 && m_held.size() < bodyStart + delimiterSize - 1)
        return taken;
    if (m_parts == BrvMultipartScanner::maxParts || !m_handlers.partBegan()) {
        fail();
        return taken;
    }
    ++m_parts;
    const QByteArray first = m_held.mid(bodyStart);
    m_held.clear();
    m_step = Step::part;
    feed(first);
    return taken;
}

// A part's bytes up to the next delimiter are handed on as they come; the last few are held, for
// the delimiter may begin there.
qsizetype BrvMultipartStreamSplitter::takePart(QByteArrayView bytes)
{
    const qsizetype delimiterSize = m_nextDelimiter.pattern().size();
    const auto endPart = [this](QByteArrayView last) {
        if ((!last.isEmpty() && !m_handlers.partBytes(last)) || !m_handlers.partEnded())
            return fail();
        m_step = Step::afterDelimiter;
        return true;
    };
    const auto handOn = [this](QByteArrayView piece) { return piece.isEmpty() || m_handlers.partBytes(piece) || fail(); };

    if (!m_held.isEmpty()) {
        const qsizetype held = m_held.size();
        QByteArray joined = m_held;
        joined.append(bytes.first(std::min(bytes.size(), delimiterSize - 1)));
        const qsizetype next = m_nextDelimiter.indexIn(joined);
        if (next >= 0 && (next < held || bytes.size() < delimiterSize - 1)) {
            m_held.clear();
            endPart(QByteArrayView(joined).first(next));
            return next + delimiterSize - held;
        }
        if (bytes.size() < delimiterSize - 1) {
            // Too few bytes to tell: hold the last ones again.
            const qsizetype keep = std::min(joined.size(), delimiterSize - 1);
            m_held = joined.right(keep);
            handOn(QByteArrayView(joined).first(joined.size() - keep));
            return bytes.size();
        }
        m_held.clear();
        if (!handOn(QByteArrayView(joined).first(held)))
            return bytes.size();
    }
    const qsizetype next = m_nextDelimiter.indexIn(bytes);
    if (next >= 0) {
        endPart(bytes.first(next));
        return next + delimiterSize;
    }
    const qsizetype keep = std::min(bytes.size(), delimiterSize - 1);
    m_held = bytes.last(keep).toByteArray();
    handOn(bytes.first(bytes.size() - keep));
    return bytes.size();
}
