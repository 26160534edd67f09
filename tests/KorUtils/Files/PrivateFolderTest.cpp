/*
 * Checks PrivateFolder. ensure makes a folder and any missing parents owner-only (mode 0700), or
 * tightens a folder that already exists. createNew does the same but refuses a folder that already
 * exists. Both throw PrivateFolderError naming the cleaned path when a plain file is in the way.
 * The first test runs a table of cases under several umasks and compares modes and what exists
 * afterwards. The second uses inotify to show that a path that is already private gets no
 * attribute change at all, and that makeFilePrivate brings files to 0600.
 */
#include "KorUtils/Files/PrivateFolder.h"

#include "tests/support/TestHome.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <gtest/gtest.h>

#include <functional>

#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::optional<mode_t> modeOf(const QString& path)
{
    struct stat status {};
    if (::lstat(QFile::encodeName(path).constData(), &status) != 0)
        return std::nullopt;
    // Masking with 07777 also keeps the setuid, setgid and sticky bits, so a stray special bit
    // fails the 0700 check; nullopt means nothing is there, which an empty path from prepare also
    // gives.
    return status.st_mode & 07777;
}

// Sets the process's umask for one case and gives the earlier one back.
class ScopedUmask {
public:
    // umask returns the previous mask; the destructor restores it so later cases and tests see the
    // original.
    explicit ScopedUmask(mode_t mask) : m_saved(::umask(mask)) {}
    ~ScopedUmask() { ::umask(m_saved); }
    ScopedUmask(const ScopedUmask&) = delete;
    ScopedUmask& operator=(const ScopedUmask&) = delete;

private:
    mode_t m_saved;
};

// Selects which PrivateFolder entry point a case calls.
enum class Call { ensure, createNew };

// What is at the path before the call.
enum class Before {
    nothing,
    openFolder,     // a folder of mode 0755 holding a file
    file,           // a plain file at the path itself
    fileAsParent,   // a plain file where a parent folder should be
};

class PrivateFolderTest : public ::testing::Test {
protected:
    TestHome home;

    // Prepares what a case finds; returns the path of the thing in the way, if any.
    QString prepare(const QString& target, Before before)
    {
        switch (before) {
        case Before::nothing:
            return {};
        case Before::openFolder:
            EXPECT_TRUE(QDir().mkpath(target));
            EXPECT_EQ(::chmod(QFile::encodeName(target).constData(), 0755), 0);
            // writeFile takes a path relative to the home, hence relativeFilePath; the kept file
            // later shows that ensure leaves an existing folder's contents alone.
            home.writeFile(QDir(home.path()).relativeFilePath(target + QStringLiteral("/kept.txt")), "kept");
            return target;
        case Before::file:
            EXPECT_TRUE(QDir().mkpath(QFileInfo(target).absolutePath()));
            home.writeFile(QDir(home.path()).relativeFilePath(target), "in the way");
            return target;
        case Before::fileAsParent: {
            // The file takes the place of the target's parent and only the grandparent is created,
            // so the path returned is that file, not the target.
            const QString parent = QFileInfo(target).absolutePath();
            EXPECT_TRUE(QDir().mkpath(QFileInfo(parent).absolutePath()));
            home.writeFile(QDir(home.path()).relativeFilePath(parent), "in the way");
            return parent;
        }
        }
        // Unreached for any listed enum value; it keeps every control path returning.
        return {};
    }
};

} // namespace

TEST_F(PrivateFolderTest, FoldersAreMadeOrMadePrivateWhateverTheUmaskOrRefusedWithTheirPath)
{
    const struct {
        const char* name;
        Call call;
        mode_t umask;
        const char* target;   // under the home
        Before before;
        bool succeeds;
    } cases[] = {
        {"ensure, umask 077", Call::ensure, 077, "a", Before::nothing, true},
        {"ensure, umask 022", Call::ensure, 022, "a", Before::nothing, true},
        {"ensure, umask 000", Call::ensure, 000, "a", Before::nothing, true},
        {"ensure, missing parents", Call::ensure, 000, "a/b/c", Before::nothing, true},
        {"ensure, an open folder is made private", Call::ensure, 022, "a/open", Before::openFolder, true},
        {"ensure, a file in the way", Call::ensure, 022, "a/file", Before::file, false},
        {"ensure, a file as a parent", Call::ensure, 022, "a/file/below", Before::fileAsParent, false},
        {"createNew, umask 077", Call::createNew, 077, "a", Before::nothing, true},
        {"createNew, umask 000", Call::createNew, 000, "a", Before::nothing, true},
        {"createNew, missing parents", Call::createNew, 022, "a/b/c", Before::nothing, true},
        {"createNew, an existing folder is not taken over", Call::createNew, 022, "a/open", Before::openFolder, false},
        {"createNew, a file in the way", Call::createNew, 022, "a/file", Before::file, false},
        {"createNew, a file as a parent", Call::createNew, 022, "a/file/below", Before::fileAsParent, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString root = home.filePath(QStringLiteral("case"));
        // Each case starts from an empty "case" folder, so leftovers from the previous case can
        // neither satisfy nor block it.
        ASSERT_TRUE(QDir(root).removeRecursively());
        ASSERT_TRUE(QDir().mkpath(root));
        const QString target = root + QLatin1Char('/') + QLatin1String(c.target);
        const QString inTheWay = prepare(target, c.before);
        // Recorded before the call, so a failure can be checked to have left the thing in the way
        // untouched; with nothing prepared, both sides are nullopt.
        const std::optional<mode_t> modeBefore = modeOf(inTheWay);
        QStringList missingLevels;
        // Walks up from target to root and collects each level not yet present; for "a/b/c" with
        // nothing prepared that is c, b and a, while for "a/file/below" only "below" is missing.
        for (QString level = target; level != root; level = QFileInfo(level).absolutePath()) {
            if (!QFileInfo::exists(level))
                missingLevels << level;
        }

        // Set only after the preparation, so the setup's own files are made under the usual mask;
        // it is restored when the iteration ends.
        const ScopedUmask mask(c.umask);
        std::optional<PrivateFolderError> failure;
        try {
            if (c.call == Call::ensure)
                PrivateFolder::ensure(target);
            else
                PrivateFolder::createNew(target);
        } catch (const PrivateFolderError& error) {
            failure = error;
        }

        if (c.succeeds) {
            ASSERT_FALSE(failure) << failure->what();
            // The folder and every level made for it are the owner's alone.
            EXPECT_TRUE(QFileInfo(target).isDir());
            // Expecting exactly 0700 under umask 000 as well as 077 means the result must not
            // depend on the umask.
            EXPECT_EQ(modeOf(target), mode_t(0700));
            for (const QString& level : std::as_const(missingLevels)) {
                SCOPED_TRACE(level.toStdString());
                EXPECT_EQ(modeOf(level), mode_t(0700));
            }
            if (c.before == Before::openFolder) {
                EXPECT_TRUE(QFileInfo::exists(target + QStringLiteral("/kept.txt")));
            }
        } else {
            ASSERT_TRUE(failure) << "no error";
            // The message must name the cleaned target path, for example without a doubled slash.
            EXPECT_TRUE(QString::fromUtf8(failure->what()).contains(QDir::cleanPath(target))) << failure->what();
            // What was in the way is left as it was, and nothing was made below it.
            EXPECT_EQ(modeOf(inTheWay), modeBefore);
            // Only the openFolder case had a folder in the way; a file there must still be a plain
            // file.
            EXPECT_EQ(QFileInfo(inTheWay).isDir(), c.before == Before::openFolder);
            for (const QString& level : std::as_const(missingLevels)) {
                EXPECT_FALSE(QFileInfo::exists(level)) << level.toStdString();
            }
        }
    }
}

namespace {

// Whether the file system was asked to change anything of the path's own inode (its mode, times or
// owner) while the watch was on.
class AttributeWatch {
public:
    // IN_NONBLOCK lets changed() return at once when no event is queued; IN_ATTRIB reports mode,
    // time and ownership changes on the watched inode.
    explicit AttributeWatch(const QString& path) : m_descriptor(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    {
        ::inotify_add_watch(m_descriptor, QFile::encodeName(path).constData(), IN_ATTRIB);
    }
    ~AttributeWatch() { ::close(m_descriptor); }
    AttributeWatch(const AttributeWatch&) = delete;
    AttributeWatch& operator=(const AttributeWatch&) = delete;

    bool changed() const
    {
        // Aligned so that the buffer can hold inotify_event records.
        alignas(inotify_event) char buffer[4096];
        // A positive count means at least one event arrived since the watch began; with none
        // queued, the nonblocking read returns -1.
        return ::read(m_descriptor, buffer, sizeof buffer) > 0;
    }

private:
    int m_descriptor;
};

} // namespace

TEST_F(PrivateFolderTest, WhatIsPrivateAlreadyIsLeftUntouchedAndTheRestIsMadePrivate)
{
    // Called for every stored file: even a chmod to the same mode is a change the disk must journal.
    const QString folder = home.filePath(QStringLiteral("store/folder"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString file = home.writeFile(QStringLiteral("store/file.dcm"), "data");
    const struct {
        const char* name;
        QString path;
        mode_t before;
        std::function<bool()> call;
        mode_t after;
    } cases[] = {
        {"a private folder", folder, 0700, [&] { return PrivateFolder::ensure(folder); }, 0700},
        {"an open folder", folder, 0755, [&] { return PrivateFolder::ensure(folder); }, 0700},
        {"a private file", file, 0600, [&] { return PrivateFolder::makeFilePrivate(file); }, 0600},
        {"a file others may read", file, 0644, [&] { return PrivateFolder::makeFilePrivate(file); }, 0600},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The mode is set before the watch starts, so this chmod itself is never counted.
        ASSERT_EQ(::chmod(QFile::encodeName(c.path).constData(), c.before), 0);
        const AttributeWatch watch(c.path);
        EXPECT_TRUE(c.call());
        EXPECT_EQ(modeOf(c.path), c.after);
        // An event is expected exactly when the mode had to change, so an already private path
        // must see no chmod at all.
        EXPECT_EQ(watch.changed(), c.before != c.after);
    }
    // A missing file gives false rather than an exception.
    EXPECT_FALSE(PrivateFolder::makeFilePrivate(home.filePath(QStringLiteral("store/missing.dcm"))));
}
