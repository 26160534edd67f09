#pragma once

#include "KorDCMNetwork/Internal/IncomingFileSystem.h"

#include <QFile>
#include <QList>
#include <QString>
#include <QStringList>

#include <cerrno>
#include <functional>
#include <mutex>
#include <sys/stat.h>

// The listener's disk calls, made for real and recorded in order with the file or folder each one
// acted on; any one of them can be made to fail instead. Safe from the listener's threads.
class RecordingFileSystem final : public IncomingFileSystem {
public:
    struct Call {
        QString name;       // "write", "start write-back", "sync data", "rename", "sync directory", or a note
        ino_t inode = 0;    // of the file or folder acted on
        off_t offset = 0;   // of the bytes written back
        off_t length = 0;   // bytes written, or written back
        bool answered = false;   // whether the sender had heard back by then (see answered below)
    };

    // Asked at every call: whether the sender has an answer waiting; set before the listener runs.
    std::function<bool()> answered;

    // The next call of this name fails with this error and is not made.
    void failNext(const QString& name, int code)
    {
        const std::lock_guard lock(m_mutex);
        m_failing = name;
        m_failure = code;
    }

    // A mark of something else that happened, in its place among the calls.
    void note(const QString& text) { record({text}); }

    QList<Call> calls() const
    {
        const std::lock_guard lock(m_mutex);
        return m_calls;
    }

    // The names in order, a run of the same name counted once.
    QStringList sequence() const
    {
        QStringList names;
        for (const Call& call : calls())
            if (names.isEmpty() || names.last() != call.name)
                names << call.name;
        return names;
    }

    void clear()
    {
        const std::lock_guard lock(m_mutex);
        m_calls.clear();
    }

    static ino_t inodeOf(const QString& path)
    {
        struct stat status {};
        return ::stat(QFile::encodeName(path).constData(), &status) == 0 ? status.st_ino : 0;
    }

    ssize_t write(int descriptor, const void* bytes, size_t length) override
    {
        if (failing(QStringLiteral("write")))
            return -1;
        const ssize_t written = IncomingFileSystem::write(descriptor, bytes, length);
        record({QStringLiteral("write"), inodeOf(descriptor), 0, written});
        return written;
    }
    int startWriteBack(int descriptor, off_t offset, off_t length) override
    {
        if (failing(QStringLiteral("start write-back")))
            return -1;
        record({QStringLiteral("start write-back"), inodeOf(descriptor), offset, length});
        return IncomingFileSystem::startWriteBack(descriptor, offset, length);
    }
    int syncData(int descriptor) override
    {
        if (failing(QStringLiteral("sync data")))
            return -1;
        record({QStringLiteral("sync data"), inodeOf(descriptor)});
        return IncomingFileSystem::syncData(descriptor);
    }
    int renameNoReplace(const char* from, const char* to) override
    {
        if (failing(QStringLiteral("rename")))
            return -1;
        record({QStringLiteral("rename"), inodeOf(QFile::decodeName(from))});
        return IncomingFileSystem::renameNoReplace(from, to);
    }
    int syncDirectory(const char* path) override
    {
        if (failing(QStringLiteral("sync directory")))
            return -1;
        record({QStringLiteral("sync directory"), inodeOf(QFile::decodeName(path))});
        return IncomingFileSystem::syncDirectory(path);
    }

private:
    static ino_t inodeOf(int descriptor)
    {
        struct stat status {};
        return ::fstat(descriptor, &status) == 0 ? status.st_ino : 0;
    }

    bool failing(const QString& name)
    {
        const std::lock_guard lock(m_mutex);
        if (m_failing != name)
            return false;
        m_failing.clear();
        m_calls.append({name + QStringLiteral(" failed")});
        errno = m_failure;
        return true;
    }

    void record(Call call)
    {
        call.answered = answered && answered();
        const std::lock_guard lock(m_mutex);
        m_calls.append(call);
    }

    mutable std::mutex m_mutex;
    QList<Call> m_calls;
    QString m_failing;
    int m_failure = 0;
};
