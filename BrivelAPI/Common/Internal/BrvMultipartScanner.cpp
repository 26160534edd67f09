/*
 * Finds where the parts of a multipart body lie, working through the body as it grows. boundary()
 * takes the boundary parameter from a Content-Type value. Each scan() call resumes a small state
 * machine from m_position and m_searchFrom: it finds the first delimiter, reads the two bytes
 * after each delimiter, then searches for the next delimiter. takePart() records each part's span
 * after its headers. finish() runs a last scan and returns the parts only if the closing delimiter
 * was reached.
 */
#include "BrivelAPI/Common/Internal/BrvMultipartScanner.h"

#include <algorithm>
#include <utility>

namespace {

const QByteArrayView headerEnd("\r\n\r\n");
const QByteArrayView closing("--");

} // namespace

std::optional<QByteArray> BrvMultipartScanner::boundary(const QByteArray& contentType)
{
    for (const QByteArray& piece : contentType.split(';')) {
        QByteArray trimmed = piece;
        // Only spaces and tabs are trimmed, and the name keeps its case: " boundary=abc" matches,
        // but "Boundary=abc" is skipped.
        while (!trimmed.isEmpty() && (trimmed.front() == ' ' || trimmed.front() == '\t'))
            trimmed.remove(0, 1);
        while (!trimmed.isEmpty() && (trimmed.back() == ' ' || trimmed.back() == '\t'))
            trimmed.chop(1);
        if (!trimmed.startsWith("boundary="))
            continue;
        QByteArray value = trimmed.mid(qstrlen("boundary="));
        // Every leading and trailing quote is stripped, so "\"abc\"" gives abc. Quotes inside the
        // value stay.
        while (value.startsWith('"'))
            value.remove(0, 1);
        while (value.endsWith('"'))
            value.chop(1);
        if (value.isEmpty() || value.size() > maxBoundaryLength || value.contains('\r') || value.contains('\n'))
            return std::nullopt;
        return value;
    }
    return std::nullopt;
}

BrvMultipartScanner::BrvMultipartScanner(QByteArray boundary)
    : m_boundary(std::move(boundary)),
      m_firstDelimiter("--" + m_boundary),
      m_nextDelimiter("\r\n--" + m_boundary)
{
    if (m_boundary.isEmpty() || m_boundary.size() > maxBoundaryLength)
        m_step = Step::malformed;
}

void BrvMultipartScanner::scan(QByteArrayView body)
{
    while (true) {
        switch (m_step) {
        case Step::firstDelimiter: {
            const qsizetype first = body.indexOf(m_firstDelimiter, m_searchFrom);
            if (first < 0) {
                // The delimiter may begin in the last bytes, its rest still to come.
                m_searchFrom = std::max(m_searchFrom, body.size() - m_firstDelimiter.size() + 1);
                return;
            }
            m_position = first + m_firstDelimiter.size();
            m_step = Step::afterDelimiter;
            break;
        }
        case Step::afterDelimiter:
            // Two bytes are needed to tell the closing "--" from a part's start. With fewer, the
            // next call resumes in this step.
            if (body.size() - m_position < closing.size())
                return;
            if (body.sliced(m_position).startsWith(closing)) {
                m_step = Step::closed;
                return;
            }
            m_searchFrom = m_position;
            m_step = Step::part;
            break;
        case Step::part: {
            const qsizetype next = m_nextDelimiter.indexIn(body, m_searchFrom);
            if (next < 0) {
                m_searchFrom = std::max(m_searchFrom, body.size() - m_nextDelimiter.pattern().size() + 1);
                return;
            }
            if (!takePart(body, next)) {
                m_step = Step::malformed;
                m_parts.clear();
                return;
            }
            m_position = next + m_nextDelimiter.pattern().size();
            m_step = Step::afterDelimiter;
            break;
        }
        case Step::closed:
        case Step::malformed:
            return;
        }
    }
}

// The part from the last delimiter to next, when its headers end within the limit and before next.
bool BrvMultipartScanner::takePart(QByteArrayView body, qsizetype next)
{
    // The blank line must end before the next delimiter and within maxPartHeaderBytes plus its own
    // four bytes. If it is not there, or maxParts parts are already held, the whole body is
    // malformed.
    const qsizetype searchEnd = std::min(next, m_position + maxPartHeaderBytes + headerEnd.size());
    const qsizetype headers = body.sliced(m_position, searchEnd - m_position).indexOf(headerEnd);
    if (headers < 0 || m_parts.size() == maxParts)
        return false;
    const qsizetype start = m_position + headers + headerEnd.size();
    m_parts.append({start, next - start});
    return true;
}

BrvMultipartScanner::Layout BrvMultipartScanner::finish(QByteArrayView body)
{
    scan(body);
    if (m_step != Step::closed)
        return {m_boundary, std::nullopt};
    return {m_boundary, std::move(m_parts)};
}
