/*
 * Checks UTF-8 in a single pass without decoding. Runs of ASCII are skipped eight bytes at a time.
 * Each other sequence is judged by its lead byte, which fixes the sequence length and the allowed
 * range of the second byte. Every following byte must then be a continuation byte, 0x80 to 0xBF.
 */
#include "KorUtils/Formatting/WellFormedUtf8.h"

#include <cstdint>
#include <cstring>

namespace {

bool inRange(uchar byte, uchar low, uchar high)
{
    return byte >= low && byte <= high;
}

} // namespace

bool isWellFormedUtf8(QByteArrayView bytes)
{
    const auto* data = reinterpret_cast<const uchar*>(bytes.data());
    const qsizetype size = bytes.size();
    qsizetype i = 0;
    while (i < size) {
        // Plain ASCII, the common case, eight bytes at a time.
        if (size - i >= 8) {
            std::uint64_t word;
            // memcpy reads eight bytes that may not be aligned. The mask keeps only the high bit
            // of each byte, so a zero result means all eight are ASCII.
            std::memcpy(&word, data + i, sizeof word);
            if ((word & 0x8080808080808080ULL) == 0) {
                i += 8;
                continue;
            }
        }
        const uchar lead = data[i];
        if (lead < 0x80) {
            ++i;
            continue;
        }
        // The second byte's range depends on the lead byte; this is what refuses overlong forms,
        // surrogates and code points above U+10FFFF.
        int length = 0;
        uchar low = 0x80;
        uchar high = 0xBF;
        // Lead bytes 0xC0 and 0xC1 would start overlong two-byte forms, and 0xF5 to 0xFF have no
        // valid use. Those bytes, and a stray continuation byte (0x80 to 0xBF), all fall through
        // to the refusal below.
        if (inRange(lead, 0xC2, 0xDF)) {
            length = 2;
        } else if (inRange(lead, 0xE0, 0xEF)) {
            length = 3;
            // E0 80 80 is refused because E0 needs a second byte of at least A0. ED A0 80, a
            // surrogate, is refused because ED allows at most 9F.
            if (lead == 0xE0)
                low = 0xA0;
            else if (lead == 0xED)
                high = 0x9F;
        } else if (inRange(lead, 0xF0, 0xF4)) {
            length = 4;
            if (lead == 0xF0)
                low = 0x90;
            else if (lead == 0xF4)
                high = 0x8F;
        } else {
            return false;
        }
        // The length check comes first, so a sequence cut off at the end of the buffer is refused
        // before any byte past the end is read.
        if (size - i < length || !inRange(data[i + 1], low, high))
            return false;
        for (int k = 2; k < length; ++k) {
            if (!inRange(data[i + k], 0x80, 0xBF))
                return false;
        }
        i += length;
    }
    return true;
}
