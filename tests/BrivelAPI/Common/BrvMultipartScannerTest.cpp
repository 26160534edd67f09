// Finding the parts of a multipart body as its bytes arrive: wherever the reads cut the body (inside
// a delimiter, its line break, the closing "--", a part's headers or the preamble), the parts found
// are those of the body read whole.
#include "BrivelAPI/Common/Internal/BrvMultipartScanner.h"

#include <gtest/gtest.h>

#include <optional>

using Part = BrvMultipartScanner::Part;

namespace {

struct Fixture {
    const char* name;
    QByteArray body;
    std::optional<QList<QByteArray>> parts;   // none: malformed
};

const Fixture fixtures[] = {
    {"parts with headers", "--ab\r\nContent-Type: application/dicom\r\n\r\nXY\r\n--ab\r\nA: b\r\n\r\nZ\r\n--ab--\r\n",
     QList<QByteArray>{"XY", "Z"}},
    {"a preamble holding a cut delimiter", "-\r\n--a--\r\n--ab\r\n\r\nX\r\n--ab--", QList<QByteArray>{"X"}},
    {"parts holding delimiter-like bytes", "--ab\r\n\r\n\r\n--a\r\n-\r\n\r\n--ab\r\n\r\n\r\n--ab--",
     QList<QByteArray>{"\r\n--a\r\n-\r\n", ""}},
    {"an epilogue after the closing delimiter", "--ab\r\n\r\nX\r\n--ab--\r\n--ab\r\n\r\nY", QList<QByteArray>{"X"}},
    {"no part", "--ab--", QList<QByteArray>{}},
    {"the next delimiter never comes", "--ab\r\n\r\nX\r\n--a", std::nullopt},
    {"no closing delimiter", "--ab\r\n\r\nX\r\n--ab\r\n", std::nullopt},
    {"the closing delimiter cut after one hyphen", "--ab\r\n\r\nX\r\n--ab-", std::nullopt},
    {"headers that never end", "--ab\r\nA: b\r\nX\r\n--ab--", std::nullopt},
    {"no delimiter at all", "--a-b\r\n\r\nX", std::nullopt},
};

std::optional<QList<QByteArray>> contents(const QByteArray& body, const BrvMultipartScanner::Layout& layout)
{
    if (!layout.parts)
        return std::nullopt;
    QList<QByteArray> parts;
    for (const Part& part : *layout.parts)
        parts.append(body.mid(part.start, part.size));
    return parts;
}

// The layout of body read in pieces ending at cuts. Each piece is a copy of its own, so that the
// scanner holds offsets, not addresses, as when a body's buffer moves when it grows.
BrvMultipartScanner::Layout scanned(const QByteArray& body, const QList<qsizetype>& cuts)
{
    BrvMultipartScanner scanner("ab");
    for (const qsizetype cut : cuts)
        scanner.scan(QByteArray(body.constData(), cut));
    return scanner.finish(QByteArray(body.constData(), body.size()));
}

} // namespace

TEST(BrvMultipartScannerTest, PartsAreFoundWhereverTheReadsCutTheBody)
{
    for (const Fixture& fixture : fixtures) {
        SCOPED_TRACE(fixture.name);
        const QByteArray& body = fixture.body;
        const BrvMultipartScanner::Layout whole = scanned(body, {});
        EXPECT_EQ(whole.boundary, "ab");
        ASSERT_EQ(contents(body, whole), fixture.parts);
        // Every read of two: cuts inside CRLF "--", the boundary, the closing "--", headers, the preamble.
        for (qsizetype first = 0; first <= body.size(); ++first) {
            for (qsizetype second = first; second <= body.size(); ++second) {
                SCOPED_TRACE(testing::Message() << "cut at " << first << " and " << second);
                const BrvMultipartScanner::Layout layout = scanned(body, {first, second});
                ASSERT_EQ(layout.parts, whole.parts);
            }
        }
        QList<qsizetype> everyByte;
        for (qsizetype cut = 0; cut <= body.size(); ++cut)
            everyByte.append(cut);
        EXPECT_EQ(scanned(body, everyByte).parts, whole.parts);
    }
}

TEST(BrvMultipartScannerTest, LimitsMakeTheBodyMalformedAsItArrives)
{
    const QByteArray longHeader = "A: " + QByteArray(BrvMultipartScanner::maxPartHeaderBytes, 'h') + "\r\n";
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
        EXPECT_EQ(!scanned(c.body, {c.body.size() / 2}).parts, c.malformed);
    }

    QByteArray many;
    for (qsizetype part = 0; part < BrvMultipartScanner::maxParts; ++part)
        many += "--ab\r\n\r\n\r\n";
    const QByteArray closed = many + "--ab--";
    const std::optional<QList<Part>> allowed = scanned(closed, {closed.size() / 3}).parts;
    ASSERT_TRUE(allowed);
    EXPECT_EQ(allowed->size(), BrvMultipartScanner::maxParts);
    const QByteArray tooMany = many + "--ab\r\n\r\n\r\n--ab--";
    EXPECT_FALSE(scanned(tooMany, {tooMany.size() / 3}).parts);

    for (const QByteArray& unusable : {QByteArray(), QByteArray(BrvMultipartScanner::maxBoundaryLength + 1, 'b')}) {
        BrvMultipartScanner scanner(unusable);
        EXPECT_FALSE(scanner.finish("--" + unusable + "\r\n\r\nX\r\n--" + unusable + "--").parts);
    }
}
