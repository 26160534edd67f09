#include "KorUtils/Formatting/StrictJsonText.h"

#include "KorUtils/Formatting/ByteCursor.h"
#include "KorUtils/Formatting/WellFormedUtf8.h"

#include <QVarLengthArray>

namespace {

bool isHighSurrogate(int unit)
{
    return unit >= 0xD800 && unit <= 0xDBFF;
}

bool isLowSurrogate(int unit)
{
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

// Checks the grammar only; what the values mean is the reader's business.
class Scanner : public ByteCursor {
public:
    using ByteCursor::ByteCursor;

    void skipSpace()
    {
        while (m_at != m_end && (*m_at == ' ' || *m_at == '\t' || *m_at == '\n' || *m_at == '\r'))
            ++m_at;
    }

    // A string, a number, true, false or null.
    bool scalar()
    {
        if (m_at == m_end)
            return false;
        switch (*m_at) {
        case '"':
            return string();
        case 't':
            return word("true");
        case 'f':
            return word("false");
        case 'n':
            return word("null");
        default:
            return number();
        }
    }

    // A member's name and the colon after it.
    bool key()
    {
        if (m_at == m_end || *m_at != '"' || !string())
            return false;
        skipSpace();
        return take(':');
    }

private:
    bool word(QByteArrayView text)
    {
        if (m_end - m_at < text.size() || QByteArrayView(m_at, text.size()) != text)
            return false;
        m_at += text.size();
        return true;
    }

    bool digits()
    {
        const char* start = m_at;
        while (m_at != m_end && *m_at >= '0' && *m_at <= '9')
            ++m_at;
        return m_at != start;
    }

    // -?(0|[1-9][0-9]*)(\.[0-9]+)?([eE][+-]?[0-9]+)?
    bool number()
    {
        take('-');
        if (!take('0') && (m_at == m_end || *m_at < '1' || *m_at > '9' || !digits()))
            return false;
        if (take('.') && !digits())
            return false;
        if (take('e') || take('E')) {
            if (!take('+'))
                take('-');
            return digits();
        }
        return true;
    }

    // The value of four hexadecimal digits in either case; -1 when they are not there.
    int hexUnit()
    {
        if (m_end - m_at < 4)
            return -1;
        int unit = 0;
        for (int i = 0; i < 4; ++i) {
            const char c = *m_at++;
            int digit = -1;
            if (c >= '0' && c <= '9')
                digit = c - '0';
            else if (c >= 'a' && c <= 'f')
                digit = c - 'a' + 10;
            else if (c >= 'A' && c <= 'F')
                digit = c - 'A' + 10;
            if (digit < 0)
                return -1;
            unit = unit * 16 + digit;
        }
        return unit;
    }

    // A \u escape names a character, or a high surrogate immediately followed by the escape of a low one.
    bool unicodeEscape()
    {
        const int unit = hexUnit();
        if (unit < 0 || isLowSurrogate(unit))
            return false;
        return !isHighSurrogate(unit) || (take('\\') && take('u') && isLowSurrogate(hexUnit()));
    }

    bool string()
    {
        ++m_at;   // the opening quote
        while (m_at != m_end) {
            const auto c = static_cast<uchar>(*m_at++);
            if (c == '"')
                return true;
            if (c < 0x20)
                return false;
            if (c != '\\')
                continue;   // bytes from 0x80 up are characters: the text is well-formed UTF-8
            if (m_at == m_end)
                return false;
            switch (*m_at++) {
            case '"':
            case '\\':
            case '/':
            case 'b':
            case 'f':
            case 'n':
            case 'r':
            case 't':
                break;
            case 'u':
                if (!unicodeEscape())
                    return false;
                break;
            default:
                return false;
            }
        }
        return false;
    }
};

} // namespace

bool isStrictJsonText(QByteArrayView bytes)
{
    if (!isWellFormedUtf8(bytes))
        return false;
    Scanner text(bytes);
    // The objects ('{') and arrays ('[') entered and not yet left, innermost last. Kept here rather than
    // on the call stack, so that deep nesting cannot overflow it.
    QVarLengthArray<char, 64> open;
    const auto closing = [](char opening) { return opening == '{' ? '}' : ']'; };
    for (;;) {
        // A value begins here.
        text.skipSpace();
        const char opening = text.take('{') ? '{' : text.take('[') ? '[' : '\0';
        if (opening == '\0') {
            if (!text.scalar())
                return false;
        } else {
            text.skipSpace();
            if (!text.take(closing(opening))) {
                open.append(opening);
                if (opening == '{' && !text.key())
                    return false;
                continue;
            }
        }
        // A value has ended: leave the containers it ends, up to the next comma.
        for (;;) {
            text.skipSpace();
            if (open.isEmpty())
                return text.atEnd();
            if (text.take(',')) {
                text.skipSpace();
                if (open.last() == '{' && !text.key())
                    return false;
                break;
            }
            if (!text.take(closing(open.last())))
                return false;
            open.removeLast();
        }
    }
}
