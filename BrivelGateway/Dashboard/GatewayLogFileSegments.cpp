#include "BrivelGateway/Dashboard/GatewayLogFileSegments.h"

#include "KorUtils/Formatting/WellFormedUtf8.h"

#include <algorithm>

GatewayLogFileSegments::GatewayLogFileSegments(const QString& path, qint64 segmentBytes)
    : m_file(path), m_segmentBytes(std::max<qint64>(segmentBytes, 1))
{
    if (!m_file.open(QIODevice::ReadOnly))
        return;
    m_end = m_file.size();
    m_readable = m_end > 0 && isWellFormedUtf8Throughout();
}

QByteArray GatewayLogFileSegments::read(qint64 from, qint64 to)
{
    if (!m_file.seek(from))
        return {};
    return m_file.read(to - from);
}

bool GatewayLogFileSegments::isWellFormedUtf8Throughout()
{
    QByteArray unfinished;   // a character cut by the end of a segment, checked with the next
    for (qint64 from = 0; from < m_end; from += m_segmentBytes) {
        QByteArray bytes = unfinished + read(from, std::min(m_end, from + m_segmentBytes));
        qsizetype cut = bytes.size();
        if (from + m_segmentBytes < m_end) {
            // Before the last byte that begins a character of several bytes, when it is among the last three.
            for (qsizetype back = 1; back <= std::min<qsizetype>(3, bytes.size()); ++back) {
                const auto byte = static_cast<uchar>(bytes[bytes.size() - back]);
                if ((byte & 0xC0) != 0x80) {
                    if (byte >= 0xC0)
                        cut = bytes.size() - back;
                    break;
                }
            }
        }
        if (!isWellFormedUtf8(QByteArrayView(bytes).first(cut)))
            return false;
        unfinished = bytes.sliced(cut);
    }
    return unfinished.isEmpty();
}

std::optional<QByteArray> GatewayLogFileSegments::previous()
{
    while (m_readable && m_end > 0) {
        const qint64 start = std::max<qint64>(0, m_end - m_segmentBytes);
        QByteArray segment = read(start, m_end);
        if (segment.size() != m_end - start) {
            m_end = 0;   // the file shrank or could not be read: what was read stays
            return std::nullopt;
        }
        if (start == 0) {
            m_end = 0;
            return segment;
        }
        // The segment's first line may begin before it: it belongs to the next segment.
        const qsizetype firstLineEnd = segment.indexOf('\n');
        if (firstLineEnd >= 0 && firstLineEnd + 1 < segment.size()) {
            m_end = start + firstLineEnd + 1;
            segment.remove(0, firstLineEnd + 1);
            return segment;
        }
        // The segment lies inside one line longer than a segment: that line is left out, from its start on.
        qint64 lineStart = 0;
        for (qint64 to = start; to > 0;) {
            const qint64 from = std::max<qint64>(0, to - m_segmentBytes);
            const qsizetype lineFeed = read(from, to).lastIndexOf('\n');
            if (lineFeed >= 0) {
                lineStart = from + lineFeed + 1;
                break;
            }
            to = from;
        }
        m_end = lineStart;
    }
    return std::nullopt;
}
