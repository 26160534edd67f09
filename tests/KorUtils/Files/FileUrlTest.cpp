/*
 * Checks the FileUrl helpers. isJPEG decides by the file's first two bytes; when the file cannot
 * be opened it returns false and logs one line that names the file only by the SHA-256 hex of its
 * UTF-8 path. isArchive goes by the extension in any case. isDirectory and getAccess sort paths
 * into folders and readable items, keeping the input order.
 */
#include "KorUtils/Files/FileUrl.h"

#include "tests/support/CapturedOutput.h"
#include "tests/support/TestHome.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <unistd.h>

TEST(FileUrlTest, JpegIsToldByItsFirstTwoBytes)
{
    TestHome home;
    // The one-byte and empty cases show that fewer than two bytes never count as a JPEG, and the
    // exact two-byte case shows nothing after the marker is needed.
    const struct { const char* name; QByteArray bytes; bool isJpeg; } cases[] = {
        {"one byte 0xFF", QByteArray("\xFF", 1), false},
        {"start-of-image marker", QByteArray("\xFF\xD8\xFF", 3), true},
        {"exactly the marker", QByteArray("\xFF\xD8", 2), true},
        {"PNG signature", QByteArray("\x89PNG", 4), false},
        {"empty file", QByteArray(), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FileUrl::isJPEG(home.writeFile(QString::fromLatin1(c.name), c.bytes)), c.isJpeg);
    }
}

TEST(FileUrlTest, AFileThatCannotBeOpenedIsNoJpegAndLogsItsReasonWithoutItsPath)
{
    TestHome home;
    const QString missing = home.filePath(QStringLiteral("Patient Doe/scan.jpg"));
    CapturedOutput output;
    EXPECT_FALSE(FileUrl::isJPEG(missing));
    const QStringList lines = output.lines();
    ASSERT_EQ(lines.size(), 1);
    // The expected hash is computed the same way here, so the line can be matched while the path
    // text itself, checked below via "Doe", must not appear.
    const QString hash = QString::fromLatin1(
        QCryptographicHash::hash(missing.toUtf8(), QCryptographicHash::Sha256).toHex());
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("📄 "))) << lines[0].toStdString();
    EXPECT_TRUE(lines[0].endsWith(QStringLiteral("Error reading file ") + hash + QStringLiteral(": No such file or directory")))
        << lines[0].toStdString();
    EXPECT_FALSE(lines[0].contains(QStringLiteral("Doe")));
}

TEST(FileUrlTest, ArchivesAreToldByTheirExtensionInAnyCase)
{
    const struct { const char* path; bool isArchive; } cases[] = {
        {"/in/A.ZIP", true}, {"/in/b.Rar", true}, {"/in/c.7z", false}, {"/in/d", false}, {"/in/zip", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(FileUrl::isArchive(QString::fromLatin1(c.path)), c.isArchive);
    }
}

TEST(FileUrlTest, DirectoriesAndReadableItems)
{
    TestHome home;
    const QString file = home.writeFile(QStringLiteral("a.dcm"), "x");
    const QString folder = home.filePath(QStringLiteral("folder"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString missing = home.filePath(QStringLiteral("missing"));
    const QString unreadable = home.writeFile(QStringLiteral("secret.dcm"), "x");
    // Only the owner's write bit stays, so a process that is not root cannot read this file.
    QFile::setPermissions(unreadable, QFileDevice::WriteOwner);

    EXPECT_TRUE(FileUrl::isDirectory(folder));
    EXPECT_FALSE(FileUrl::isDirectory(file));
    EXPECT_FALSE(FileUrl::isDirectory(missing));

    // The missing path is dropped while file and folder keep their input order, so getAccess
    // filters rather than sorts.
    EXPECT_EQ(FileUrl::getAccess({file, missing, folder}), (QStringList{file, folder}));
    if (::geteuid() != 0) {   // root reads everything
        EXPECT_EQ(FileUrl::getAccess({unreadable}), QStringList());
    }
    EXPECT_EQ(FileUrl::getAccess({}), QStringList());
}
