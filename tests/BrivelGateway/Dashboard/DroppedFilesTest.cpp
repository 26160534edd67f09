/*
 * Checks how dropped data becomes file URLs for the drop import. Text becomes a file URL only when
 * it is a file URL or an absolute path, and each dropped item is normalised to a file URL without
 * dot segments. A drag's mime data yields its URLs, or else its non-blank text lines. A list of
 * URLs is cut to distinct resolved local paths in the order given, and a seen set that the caller
 * keeps is filled along the way. Each test is a table, with the case name in a scoped trace so
 * that a failure names its row.
 */
#include "BrivelGateway/Dashboard/DroppedFiles.h"

#include "tests/support/TestHome.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMimeData>

#include <gtest/gtest.h>

namespace {

// Text that stands for an absent URL, so that expected and actual results compare as plain strings
// in the tables.
const QString none = QStringLiteral("<none>");

// An empty optional shows as the marker; otherwise the URL's string form is used.
QString shown(const std::optional<QUrl>& url)
{
    return url ? url->toString() : none;
}

// Lets lists of URLs compare as strings; an empty QUrl shows as an empty string.
QStringList shown(const QList<QUrl>& urls)
{
    QStringList texts;
    for (const QUrl& url : urls)
        texts << url.toString();
    return texts;
}

} // namespace

TEST(DroppedFilesTest, DroppedTextNamesAFileOnlyAsAFileURLOrAnAbsolutePath)
{
    const struct {
        const char* name;
        QString text;
        QString url;
    } cases[] = {
        {"a file URL with a blank before and after", QStringLiteral(" file:///tmp/a.dcm "), QStringLiteral("file:///tmp/a.dcm")},
        {"a bare path", QStringLiteral("/tmp/b.dcm"), QStringLiteral("file:///tmp/b.dcm")},
        {"a path ending in a line break", QStringLiteral("\t/tmp/b.dcm\r\n"), QStringLiteral("file:///tmp/b.dcm")},
        {"a path with characters a URL escapes", QStringLiteral("/tmp/a b#1%.dcm"), QStringLiteral("file:///tmp/a b%231%25.dcm")},
        {"an escaped file URL", QStringLiteral("file:///tmp/with%20space.dcm"), QStringLiteral("file:///tmp/with space.dcm")},
        {"blanks only", QStringLiteral(" \t\n "), none},
        {"nothing", QString(), none},
        {"a word", QStringLiteral("hello"), none},
        {"a relative path", QStringLiteral("Documents/scan.dcm"), none},
        {"a home-relative path", QStringLiteral("~/scan.dcm"), none},
        {"a web address", QStringLiteral("https://example.com/a.dcm"), none},
        {"a file URL with a relative path", QStringLiteral("file:scan.dcm"), none},
    };
    // Whitespace around the text, including a tab or CR LF, is trimmed before parsing. A bare
    // word, a relative or tilde path, another scheme, or a file URL with a relative path all give
    // no URL.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(shown(DroppedFiles::fileURL(c.text)), c.url);
    }
}

TEST(DroppedFilesTest, AnItemLoadsAsAFileURLWithoutDotsInItsPath)
{
    // An item is either a URL or text. A URL without a scheme counts as a path only when it is
    // absolute. Dot segments are removed and a trailing slash is dropped, and text follows the
    // same rules as fileURL.
    const struct {
        const char* name;
        DroppedFiles::Item item;
        QString url;
    } cases[] = {
        {"a file URL", QUrl(QStringLiteral("file:///tmp/a.dcm")), QStringLiteral("file:///tmp/a.dcm")},
        {"a file URL with . and ..", QUrl(QStringLiteral("file:///tmp/./x/../a.dcm")), QStringLiteral("file:///tmp/a.dcm")},
        {"a folder's URL", QUrl(QStringLiteral("file:///tmp/study/")), QStringLiteral("file:///tmp/study")},
        {"a URL with no scheme holding a path", QUrl(QStringLiteral("/tmp/c.dcm")), QStringLiteral("file:///tmp/c.dcm")},
        {"a URL with no scheme holding a relative path", QUrl(QStringLiteral("c.dcm")), none},
        {"a web URL", QUrl(QStringLiteral("https://example.com/a.dcm")), none},
        {"an empty URL", QUrl(), none},
        {"text with a path and dots", QStringLiteral(" /tmp/./x/../d.dcm\n"), QStringLiteral("file:///tmp/d.dcm")},
        {"text with a file URL", QStringLiteral("file:///tmp/e.dcm"), QStringLiteral("file:///tmp/e.dcm")},
        {"plain text", QStringLiteral("not a path"), none},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(shown(DroppedFiles::loadDroppedFileURL(c.item)), c.url);
        // conformsToFileURL must agree with loadDroppedFileURL, being true exactly for the rows
        // that yield a URL.
        EXPECT_EQ(DroppedFiles::conformsToFileURL(c.item), c.url != none);
    }
}

TEST(DroppedFilesTest, ADragIsReadAsItsURLsOrElseAsTheLinesOfItsText)
{
    // When a drag carries both URLs and text, only the URLs are taken, and the web URL is taken
    // with them; rejecting it is left to loading each item.
    QMimeData urlsAndText;
    urlsAndText.setUrls({QUrl(QStringLiteral("file:///tmp/a.dcm")), QUrl(QStringLiteral("https://example.com/b"))});
    urlsAndText.setText(QStringLiteral("/tmp/other.dcm"));
    EXPECT_EQ(DroppedFiles::items(urlsAndText),
              (QList<DroppedFiles::Item>{QUrl(QStringLiteral("file:///tmp/a.dcm")), QUrl(QStringLiteral("https://example.com/b"))}))
        << "the text is the same drag in another form";

    QMimeData lines;
    // With no URLs, the text is split at LF or CR LF, and blank or whitespace-only lines are
    // dropped. The kept lines stay text items, to be loaded later.
    lines.setText(QStringLiteral("/tmp/a.dcm\n\n  \r\nfile:///tmp/b.dcm\r\n"));
    EXPECT_EQ(DroppedFiles::items(lines),
              (QList<DroppedFiles::Item>{QStringLiteral("/tmp/a.dcm"), QStringLiteral("file:///tmp/b.dcm")}));

    QMimeData nothing;
    // Data held only under another MIME type gives no items, even when its bytes spell a path.
    nothing.setData(QStringLiteral("application/octet-stream"), "/tmp/a.dcm");
    EXPECT_TRUE(DroppedFiles::items(nothing).isEmpty());
}

TEST(DroppedFilesTest, EachRealPathIsKeptOnceInTheOrderGivenWithItsLinksResolved)
{
    TestHome home;
    ASSERT_TRUE(QDir().mkpath(home.filePath(QStringLiteral("drop"))));
    // Canonical paths serve as the expected values because uniqueDroppedURLs resolves links,
    // including any in the home's own path.
    const QString file = QFileInfo(home.writeFile(QStringLiteral("drop/a.dcm"), "x")).canonicalFilePath();
    const QString upper = QFileInfo(home.writeFile(QStringLiteral("drop/A.dcm"), "y")).canonicalFilePath();
    const QString folder = QFileInfo(file).absolutePath();
    const QString link = folder + QStringLiteral("/link.dcm");
    // A symbolic link beside the file. Dropping it must count as the file itself.
    ASSERT_TRUE(QFile::link(file, link));
    const QString missing = folder + QStringLiteral("/gone.dcm");
    const auto url = [](const QString& path) { return QUrl::fromLocalFile(path); };

    // In the second row, the link resolves to the file and is kept in the file's form, the folder
    // follows, and the file dropped again is a duplicate, giving {file, folder}. A path that does
    // not exist cannot be resolved, yet it is still kept.
    const struct {
        const char* name;
        QList<QUrl> urls;
        QStringList seenBefore;
        QList<QUrl> kept;
    } cases[] = {
        {"a file and a link to it", {url(file), url(link)}, {}, {url(file)}},
        {"a link and then the file: the first wins, resolved", {url(link), url(folder), url(file)}, {}, {url(file), url(folder)}},
        {"the same file twice", {url(file), url(file)}, {}, {url(file)}},
        {"paths differing in case only", {url(file), url(upper)}, {}, {url(file), url(upper)}},
        {"a path already seen", {url(file), url(upper)}, {file}, {url(upper)}},
        {"a path that does not exist is kept for the import to report", {url(missing)}, {}, {url(missing)}},
        {"an empty URL", {QUrl(), url(file)}, {}, {url(file)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // seen is passed by reference and updated. After the call it must hold the entries it
        // started with plus the local path of each URL kept, and a path already in it is skipped.
        QSet<QString> seen(c.seenBefore.cbegin(), c.seenBefore.cend());
        EXPECT_EQ(shown(DroppedFiles::uniqueDroppedURLs(c.urls, seen)), shown(c.kept));
        QSet<QString> expectedSeen(c.seenBefore.cbegin(), c.seenBefore.cend());
        for (const QUrl& kept : c.kept)
            expectedSeen.insert(kept.toLocalFile());
        EXPECT_EQ(seen, expectedSeen);
    }
}
