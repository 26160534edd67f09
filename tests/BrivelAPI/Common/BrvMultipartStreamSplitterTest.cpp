// Splitting a multipart body as its bytes arrive, holding none of its parts: wherever the reads cut
// the body (inside a delimiter, its line break, the closing "--", a part's headers or the
// preamble), the parts handed on, and whether the body is malformed, are those of the scanner that
// reads the body whole.
#include "BrivelAPI/Common/Internal/BrvMultipartScanner.h"
#include "BrivelAPI/Common/Internal/BrvMultipartStreamSplitter.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

// The parts of body read in pieces ending at cuts, or none when the splitter found it malformed.
std::optional<QList<QByteArray>> split(const QByteArray& body, const QList<qsizetype>& cuts,
                                       const QByteArray& boundary = "ab")
{
    // parts collects the bytes handed on for each part, and open tells whether a part has begun
    // and not yet ended. misordered turns true on any call out of order: a begin while a part is
    // open, bytes outside a part, bytes that are empty, or an end with no open part.
    QList<QByteArray> parts;
    bool open = false;
    bool misordered = false;
    // Every handler returns true, so here the splitter never stops because a handler refused; only
    // the body itself can make it fail.
    BrvMultipartStreamSplitter splitter(
        boundary, {.partBegan = [&] { misordered |= open; open = true; parts.append(QByteArray()); return true; },
                   .partBytes = [&](QByteArrayView bytes) { misordered |= !open || bytes.isEmpty(); parts.last() += bytes; return true; },
                   .partEnded = [&] { misordered |= !open; open = false; return true; }});
    // from is where the next piece starts, and the body's size is added as a last end so the final
    // piece runs to the end. With cuts {2, 5} and a 9-byte body the pieces are [0,2), [2,5) and
    // [5,9). Equal cuts give an empty piece, which must change nothing.
    qsizetype from = 0;
    QList<qsizetype> ends = cuts;
    ends.append(body.size());
    for (const qsizetype end : ends) {
        // A copy of its own, as a buffer that is used again for the next read.
        splitter.feed(QByteArray(body.constData() + from, end - from));
        from = end;
    }
    // Order is checked over the feeds only; calls that finish itself makes are not looked at here.
    EXPECT_FALSE(misordered);
    // A failed finish gives nullopt, which compares equal to the scanner's verdict on a malformed
    // body.
    if (!splitter.finish())
        return std::nullopt;
    // When the body is well formed, the splitter's own count must match the number of parts whose
    // beginning the handlers saw.
    EXPECT_EQ(splitter.partCount(), parts.size());
    return parts;
}

// What the scanner finds reading the body whole.
std::optional<QList<QByteArray>> splitterScanned(const QByteArray& body, const QByteArray& boundary = "ab")
{
    // The scanner is given the whole body in finish, with no scan before it, so its part offsets
    // index straight into body.
    BrvMultipartScanner scanner(boundary);
    const BrvMultipartScanner::Layout layout = scanner.finish(body);
    if (!layout.parts)
        return std::nullopt;
    QList<QByteArray> parts;
    for (const BrvMultipartScanner::Part& part : *layout.parts)
        parts.append(body.mid(part.start, part.size));
    return parts;
}

} // namespace

// Malformed cases are compared too: both sides must give nullopt, not merely some different list
// of parts.
TEST(BrvMultipartStreamSplitterTest, PartsAreThoseOfTheWholeBodyWhereverTheReadsCutIt)
{
    const struct {
        const char* name;
        QByteArray body;
    } cases[] = {
        {"parts with headers", "--ab\r\nContent-Type: application/dicom\r\n\r\nXY\r\n--ab\r\nA: b\r\n\r\nZ\r\n--ab--\r\n"},
        {"a preamble holding a cut delimiter", "-\r\n--a--\r\n--ab\r\n\r\nX\r\n--ab--"},
        {"parts holding delimiter-like bytes", "--ab\r\n\r\n\r\n--a\r\n-\r\n\r\n--ab\r\n\r\n\r\n--ab--"},
        {"an epilogue after the closing delimiter", "--ab\r\n\r\nX\r\n--ab--\r\n--ab\r\n\r\nY"},
        {"no part", "--ab--"},
        {"an empty part", "--ab\r\n\r\n\r\n--ab--"},
        {"a delimiter inside a part's headers", "--ab\r\n--ab\r\n\r\nX\r\n--ab--"},
        {"a delimiter that begins in a part's blank line", "--ab\r\n\r\n--ab\r\n\r\nX\r\n--ab--"},
        {"the next delimiter never comes", "--ab\r\n\r\nX\r\n--a"},
        {"no closing delimiter", "--ab\r\n\r\nX\r\n--ab\r\n"},
        {"the closing delimiter cut after one hyphen", "--ab\r\n\r\nX\r\n--ab-"},
        {"headers that never end", "--ab\r\nA: b\r\nX\r\n--ab--"},
        {"no delimiter at all", "--a-b\r\n\r\nX"},
        {"nothing", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<QList<QByteArray>> whole = splitterScanned(c.body);
        // The unsplit read is checked before any cut, so a failure here lies in the splitting
        // itself rather than in how pieces are joined.
        ASSERT_EQ(split(c.body, {}), whole);
        // Every pair with first <= second, cuts at 0 and at the end and equal cuts included. A
        // 20-byte body gives 21 * 22 / 2 = 231 pairs.
        for (qsizetype first = 0; first <= c.body.size(); ++first) {
            for (qsizetype second = first; second <= c.body.size(); ++second) {
                SCOPED_TRACE(testing::Message() << "cut at " << first << " and " << second);
                ASSERT_EQ(split(c.body, {first, second}), whole);
            }
        }
        // Cuts at every offset from 0 to the size: an empty first piece, then one byte per piece,
        // then an empty piece after the last cut.
        QList<qsizetype> everyByte;
        for (qsizetype cut = 0; cut <= c.body.size(); ++cut)
            everyByte.append(cut);
        EXPECT_EQ(split(c.body, everyByte), whole);
    }
}

TEST(BrvMultipartStreamSplitterTest, LargePartsPassInThePiecesTheyCameIn)
{
    // Both parts hold this same run of letters, so the check below compares their contents, in
    // order, with it.
    const QByteArray instance(3 * 1024 * 1024 + 17, 'x');
    const QByteArray body = "--ab\r\nContent-Type: application/dicom\r\n\r\n" + instance + "\r\n--ab\r\n\r\n" + instance
        + "\r\n--ab--\r\n";
    // Cuts every 262144 bytes below the body's size, so each part spans many reads.
    QList<qsizetype> cuts;
    for (qsizetype cut = 256 * 1024; cut < body.size(); cut += 256 * 1024)
        cuts.append(cut);
    EXPECT_EQ(split(body, cuts), (QList<QByteArray>{instance, instance}));
}

TEST(BrvMultipartStreamSplitterTest, LimitsAndRefusingHandlersMakeTheBodyMalformed)
{
    const QByteArray longHeader = "A: " + QByteArray(BrvMultipartScanner::maxPartHeaderBytes, 'h') + "\r\n";
    // atTheLimit is exactly maxPartHeaderBytes long: 3 bytes of "A: ", maxPartHeaderBytes - 5
    // letters and 2 of CRLF. longHeader is 5 bytes longer.
    const QByteArray atTheLimit = "A: " + QByteArray(BrvMultipartScanner::maxPartHeaderBytes - 5, 'h') + "\r\n";
    const struct {
        const char* name;
        QByteArray body;
        bool malformed;
    } cases[] = {
        {"headers up to the limit", "--ab\r\n" + atTheLimit + "\r\nX\r\n--ab--", false},
        {"headers past the limit", "--ab\r\n" + longHeader + "\r\nX\r\n--ab--", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The splitter, fed in two halves, and the scanner, reading the body whole, must give the
        // same verdict.
        EXPECT_EQ(!split(c.body, {c.body.size() / 2}), c.malformed);
        EXPECT_EQ(!splitterScanned(c.body), c.malformed);
    }

    // Each "--ab\r\n\r\n\r\n" is a delimiter, the blank line that ends empty headers, and the CRLF
    // before the next delimiter, so each one adds one empty part. closed holds exactly maxParts
    // parts; tooMany holds one more.
    QByteArray many;
    for (qsizetype part = 0; part < BrvMultipartScanner::maxParts; ++part)
        many += "--ab\r\n\r\n\r\n";
    const QByteArray closed = many + "--ab--";
    ASSERT_TRUE(split(closed, {closed.size() / 3}));
    const QByteArray tooMany = many + "--ab\r\n\r\n\r\n--ab--";
    EXPECT_FALSE(split(tooMany, {tooMany.size() / 3}));

    // The boundary is one byte longer than maxBoundaryLength, and the body is built with it, so
    // only the boundary's length can make it fail.
    const QByteArray unusable(BrvMultipartScanner::maxBoundaryLength + 1, 'b');
    EXPECT_FALSE(split("--" + unusable + "\r\n\r\nX\r\n--" + unusable + "--", {}, unusable));

    // A part that cannot be taken (a file that cannot be written) stops the splitting at once.
    int bytesCalls = 0;
    // partBytes counts its calls and refuses every time, as a part that cannot be stored would.
    BrvMultipartStreamSplitter refusing("ab", {.partBegan = [] { return true; },
                                               .partBytes = [&](QByteArrayView) { ++bytesCalls; return false; },
                                               .partEnded = [] { return true; }});
    // "XYZWVUTS" arrives in a single feed and the refusal comes on its first handler call; feed
    // returns false and failed() holds from then on.
    EXPECT_FALSE(refusing.feed("--ab\r\n\r\nXYZWVUTS"));
    EXPECT_TRUE(refusing.failed());
    // Later feeds and finish keep failing without calling the handler again, so bytesCalls stays 1
    // even though "Q" would be a second part's bytes.
    EXPECT_FALSE(refusing.feed("\r\n--ab\r\n\r\nQ\r\n--ab--"));
    EXPECT_FALSE(refusing.finish());
    EXPECT_EQ(bytesCalls, 1);
}
