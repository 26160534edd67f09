#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

// A file's path as the file system holds it: bytes, which need not be UTF-8. Names written where a Latin-1
// or DOS code page was the system's ("Müller" with 0xFC or 0x81) cannot be held by a QString path: Qt turns
// such bytes into U+FFFD and then opens nothing, or lists nothing. A file found by a walk over bytes is
// opened, copied and removed through its native path.
class NativePath {
public:
    NativePath() = default;
    // Implicit: every text path is a native path, so text paths go wherever native ones are taken.
    NativePath(const QString& path) : m_bytes(QFile::encodeName(path)) {}
    static NativePath fromBytes(QByteArray bytes)
    {
        NativePath path;
        path.m_bytes = std::move(bytes);
        return path;
    }

    const QByteArray& bytes() const { return m_bytes; }
    // For the system's calls.
    const char* constData() const { return m_bytes.constData(); }
    bool isEmpty() const { return m_bytes.isEmpty(); }
    // For an extension or a message only: bytes that are no UTF-8 come back as U+FFFD.
    QString toString() const { return QFile::decodeName(m_bytes); }
    // The entry of that name in this folder.
    NativePath child(const QByteArray& name) const
    {
        return fromBytes(m_bytes.endsWith('/') ? m_bytes + name : m_bytes + '/' + name);
    }

    bool operator==(const NativePath&) const = default;

private:
    QByteArray m_bytes;
};
