#pragma once

#include "BrivelAPI/Common/BrvErrors.h"

#include <QString>

// A study retrieval whose reply cannot be read: domain "WADO", code 0 and one of the fixed
// descriptions, which is also the error's text.
class BrvWadoError final : public BrvError {
public:
    enum class Kind {
        noData,              // "No data in response"
        missingBoundary,     // "Missing boundary header"
        malformedMultipart,  // "Malformed multipart response": a part without its headers' end, no
                             // closing delimiter, or past the parser's limits
        writeFailed,         // "The retrieved instance could not be written": a retrieval into files
    };

    explicit BrvWadoError(Kind kind) : BrvError(text(kind)), m_kind(kind) {}

    Kind kind() const { return m_kind; }
    static QString domain() { return QStringLiteral("WADO"); }
    static int code() { return 0; }
    QString localizedDescription() const { return QString::fromLatin1(what()); }

private:
    static const char* text(Kind kind)
    {
        switch (kind) {
        case Kind::noData:
            return "No data in response";
        case Kind::missingBoundary:
            return "Missing boundary header";
        case Kind::malformedMultipart:
            return "Malformed multipart response";
        case Kind::writeFailed:
            return "The retrieved instance could not be written";
        }
        return "";
    }

    Kind m_kind;
};
