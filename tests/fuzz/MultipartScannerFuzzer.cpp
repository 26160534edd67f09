// Scans the input as a multipart body, in pieces and whole: the layouts must agree and every part must lie
// inside the body. The first byte picks the boundary's length, the second where the pieces end.
#include "BrivelAPI/Common/Internal/BrvMultipartScanner.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    const QByteArray input(reinterpret_cast<const char*>(data + 2), qsizetype(size - 2));
    const qsizetype boundaryLength = std::min<qsizetype>(1 + data[0] % 70, input.size());
    const QByteArray boundary = input.first(boundaryLength);
    const QByteArray body = input.sliced(boundaryLength);
    if (boundary.isEmpty())
        return 0;

    BrvMultipartScanner whole(boundary);
    const BrvMultipartScanner::Layout expected = whole.finish(body);

    BrvMultipartScanner pieces(boundary);
    const qsizetype step = 1 + data[1];
    for (qsizetype end = step; end < body.size(); end += step)
        pieces.scan(QByteArray(body.constData(), end));   // a copy each time, as a growing buffer moves
    const BrvMultipartScanner::Layout layout = pieces.finish(QByteArray(body.constData(), body.size()));

    if (layout.parts.has_value() != expected.parts.has_value())
        std::abort();
    if (!layout.parts)
        return 0;
    if (layout.parts->size() != expected.parts->size())
        std::abort();
    for (qsizetype i = 0; i < layout.parts->size(); ++i) {
        const auto& part = (*layout.parts)[i];
        const auto& wanted = (*expected.parts)[i];
        if (part.start != wanted.start || part.size != wanted.size || part.start < 0 || part.size < 0
            || part.start + part.size > body.size())
            std::abort();
    }
    return 0;
}
