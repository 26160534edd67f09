/*
 * Checks that DCMNetService::dicomListener builds a _dicom._tcp service with an empty domain and
 * the given port, named after the AE title with the whitespace around it trimmed. Every title
 * field of its TXT record must carry that trimmed title. A title that is blank after trimming must
 * yield no service at all.
 */
#include "KorDCMNetwork/DCMNetService.h"

#include <gtest/gtest.h>

TEST(DCMNetServiceTest, DicomListenerIsNamedAfterItsTrimmedTitleWithTheRecordPeersRead)
{
    const struct {
        const char* name;
        QString aeTitle;
        QByteArray expected;
    } cases[] = {
        {"plain title", QStringLiteral("BRIVEL"), "BRIVEL"},
        {"spaces around", QStringLiteral("  BRIVEL GW  "), "BRIVEL GW"},
        {"line breaks around", QStringLiteral("\nBRIVEL\t\r\n"), "BRIVEL"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<DCMNetService> service =
            DCMNetService::dicomListener(c.aeTitle, 11112, QStringLiteral("Explicit Little Endian"));
        ASSERT_TRUE(service);
        // The expected name and the record values come from the same bytes, so the name and the
        // record must agree on the trimmed title.
        EXPECT_EQ(service->name, QString::fromUtf8(c.expected));
        EXPECT_EQ(service->type, QStringLiteral("_dicom._tcp"));
        EXPECT_TRUE(service->domain.isEmpty());
        EXPECT_EQ(service->port, 11112);
        const QMap<QString, QByteArray> expectedRecord = {
            {QStringLiteral("UID"), c.expected},
            {QStringLiteral("AETitle"), c.expected},
            {QStringLiteral("serverDescription"), c.expected},
            {QStringLiteral("Description"), c.expected},
            {QStringLiteral("CGET"), "YES"},
            {QStringLiteral("prefferedSyntax"), "Explicit Little Endian"},
            {QStringLiteral("icon"), "desktopcomputer"},
            {QStringLiteral("isQueryable"), "0"},
        };
        EXPECT_EQ(service->txtRecord, expectedRecord);
    }
}

TEST(DCMNetServiceTest, BlankTitleAnnouncesNothing)
{
    // A null string, spaces only, and a mix of newline, tab and space all trim to nothing, so each
    // must give nullopt rather than a service with an empty name.
    for (const QString& title : {QString(), QStringLiteral("   "), QStringLiteral("\n\t ")})
        EXPECT_FALSE(DCMNetService::dicomListener(title, 104, QStringLiteral("JPEG Lossless")));
}
