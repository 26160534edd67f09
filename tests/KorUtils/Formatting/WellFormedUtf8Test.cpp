/*
 * Checks isWellFormedUtf8 on a table of byte strings and holds Qt's stateless UTF-8 decoder to the
 * same expected verdict. The cases cover every encoded width and the boundary code points (U+0800,
 * U+D7FF, U+10FFFF). They also cover each kind of ill-formed input: stray continuation, overlong
 * form, surrogate, value above U+10FFFF, and a sequence cut short.
 */
#include "KorUtils/Formatting/WellFormedUtf8.h"

#include <QStringDecoder>

#include <gtest/gtest.h>

namespace {

// What Qt's own decoder says of the same bytes: the two must never disagree.
bool decoderAccepts(const QByteArray& bytes)
{
    // With Stateless, the decoder keeps no partial sequence for a later call, so bytes cut short
    // at the end show up as an error from this single decode.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // The decode has to run for hasError to report anything; the decoded text itself is not
    // examined.
    const QString text = decoder.decode(bytes);
    return !decoder.hasError();
}

} // namespace

TEST(WellFormedUtf8Test, AcceptsEveryWidthAndRefusesEveryIllFormedSequence)
{
    // The cases with eight or more ASCII bytes place the multibyte or broken sequence after a full
    // eight-byte run, so any fast path over ASCII must still hand the rest to the full check.
    const struct { const char* name; QByteArray bytes; bool wellFormed; } cases[] = {
        {"empty", "", true},
        {"ascii longer than a word", "{\"level\":\"info\",\"x\":1}\n", true},
        {"nul", QByteArray("a\0b", 3), true},
        {"two bytes", "caf\xC3\xA9", true},
        {"three bytes", "\xE2\x82\xAC", true},
        {"line separator", "\xE2\x80\xA8", true},
        {"four bytes", "\xF0\x9F\x98\x80", true},
        {"highest code point", "\xF4\x8F\xBF\xBF", true},
        {"lowest three-byte form", "\xE0\xA0\x80", true},
        {"last before surrogates", "\xED\x9F\xBF", true},
        {"multibyte after eight ascii bytes", "abcdefgh\xC3\xA9", true},
        {"stray continuation", "ab\x80", false},
        {"overlong two bytes", "\xC0\xAF", false},
        {"overlong C1", "\xC1\xBF", false},
        {"overlong three bytes", "\xE0\x80\xAF", false},
        {"overlong four bytes", "\xF0\x80\x80\xAF", false},
        {"surrogate", "\xED\xA0\x80", false},
        {"above U+10FFFF", "\xF4\x90\x80\x80", false},
        {"lead F5", "\xF5\x80\x80\x80", false},
        {"byte FF", "\xFF", false},
        {"cut short at the end", "abc\xE2\x82", false},
        {"cut short by ascii", "\xE2\x82" "a", false},
        {"ill-formed after eight ascii bytes", "abcdefgh\xC3", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(isWellFormedUtf8(c.bytes), c.wellFormed);
        // Requiring Qt's decoder to agree ties every expected verdict to an independent UTF-8
        // reader, not only to this table.
        EXPECT_EQ(decoderAccepts(c.bytes), c.wellFormed);
    }
}
