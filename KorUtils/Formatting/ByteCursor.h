#pragma once

#include <QByteArrayView>

// A reading position in bytes held elsewhere, for the readers that walk a text byte by byte.
class ByteCursor {
public:
    explicit ByteCursor(QByteArrayView bytes) : m_at(bytes.data()), m_end(bytes.data() + bytes.size()) {}

    bool atEnd() const { return m_at == m_end; }

    // Steps over c when it comes next.
    bool take(char c)
    {
        if (m_at == m_end || *m_at != c)
            return false;
        ++m_at;
        return true;
    }

protected:
    const char* m_at;
    const char* m_end;
};
