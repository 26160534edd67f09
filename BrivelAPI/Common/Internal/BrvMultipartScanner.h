#pragma once

#include <QByteArray>
#include <QByteArrayMatcher>
#include <QByteArrayView>
#include <QList>

#include <optional>

// Where the parts of a multipart body lie, found in one forward pass as the body's bytes arrive:
// scan() takes the body read so far each time it grew, and looks only at the bytes it has not looked
// at yet (and the few before them that a delimiter cut in two may begin in), so that a large reply
// is searched while its bytes are still in the cache of the thread that read them. Bytes before the
// first delimiter ("--" and the boundary) and after the closing one are ignored; a part runs from
// after its headers' blank line to the line break before the next delimiter. A body without the
// first delimiter or the closing one, a part whose headers do not end within maxPartHeaderBytes
// before its end, or more than maxParts parts, is malformed: a body that cannot be read whole is
// never taken for fewer parts.
class BrvMultipartScanner {
public:
    static constexpr qsizetype maxParts = 100000;
    static constexpr qsizetype maxPartHeaderBytes = 16 * 1024;
    static constexpr qsizetype maxBoundaryLength = 70;

    // A part's body within the whole body.
    struct Part {
        qsizetype start = 0;
        qsizetype size = 0;
        friend bool operator==(const Part&, const Part&) = default;
    };

    // What a scan of a whole body found: its parts by this boundary, or none when the body was
    // malformed.
    struct Layout {
        QByteArray boundary;
        std::optional<QList<Part>> parts;
    };

    // The "boundary" parameter of a Content-Type value (the name matched with its case, quotes
    // trimmed); none when there is no such parameter, or it is empty, longer than maxBoundaryLength
    // or holds a line break.
    static std::optional<QByteArray> boundary(const QByteArray& contentType);

    // boundary: not empty, at most maxBoundaryLength bytes (else every body is malformed).
    explicit BrvMultipartScanner(QByteArray boundary);

    // body: the bytes of the last call, followed by those that arrived since (its buffer may have moved).
    void scan(QByteArrayView body);
    // The body ended with these bytes: what was found in it.
    Layout finish(QByteArrayView body);

private:
    enum class Step { firstDelimiter, afterDelimiter, part, closed, malformed };

    bool takePart(QByteArrayView body, qsizetype next);

    QByteArray m_boundary;
    QByteArray m_firstDelimiter;       // "--" and the boundary
    QByteArrayMatcher m_nextDelimiter; // CRLF, "--" and the boundary
    Step m_step = Step::firstDelimiter;
    qsizetype m_position = 0;    // the end of the last delimiter
    qsizetype m_searchFrom = 0;  // where the search for the next delimiter goes on
    QList<Part> m_parts;
};
