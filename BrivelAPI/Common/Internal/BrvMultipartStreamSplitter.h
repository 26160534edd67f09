#pragma once

#include <QByteArray>
#include <QByteArrayMatcher>
#include <QByteArrayView>

#include <functional>

// Splits a multipart body into its parts' bodies as the body's bytes arrive, holding no more of it
// than a delimiter and a part's headers: each part's bytes are handed on in the pieces they came in.
// It reads bodies as BrvMultipartScanner does (the same delimiters, headers skipped, bytes before
// the first delimiter and after the closing one ignored, the same limits) and refuses the same
// malformed ones, for a body that cannot be read whole is never taken for fewer parts.
class BrvMultipartStreamSplitter {
public:
    // What it found, in order: a part begins, bytes of it (any number of calls), it ends. A handler
    // that returns false stops the splitting (failed() is then true, with no text of its own).
    struct Handlers {
        std::function<bool()> partBegan;
        std::function<bool(QByteArrayView bytes)> partBytes;
        std::function<bool()> partEnded;
    };

    // boundary: not empty, at most BrvMultipartScanner::maxBoundaryLength bytes (else every body is
    // malformed).
    BrvMultipartStreamSplitter(QByteArray boundary, Handlers handlers);

    // The next bytes of the body; false once the body is malformed or a handler stopped it.
    bool feed(QByteArrayView bytes);
    // The body ended: true when it was closed by its closing delimiter and nothing failed.
    bool finish();

    bool failed() const { return m_step == Step::failed; }
    qint64 partCount() const { return m_parts; }

private:
    enum class Step { firstDelimiter, afterDelimiter, headers, part, closed, failed };

    qsizetype takeFirstDelimiter(QByteArrayView bytes);
    qsizetype takeAfterDelimiter(QByteArrayView bytes);
    qsizetype takeHeaders(QByteArrayView bytes);
    qsizetype takePart(QByteArrayView bytes);
    bool fail();

    QByteArray m_firstDelimiter;       // "--" and the boundary
    QByteArrayMatcher m_nextDelimiter; // CRLF, "--" and the boundary
    Handlers m_handlers;
    Step m_step = Step::firstDelimiter;
    QByteArray m_held;   // bytes that may begin a delimiter, or a part's headers so far
    qint64 m_parts = 0;
};
