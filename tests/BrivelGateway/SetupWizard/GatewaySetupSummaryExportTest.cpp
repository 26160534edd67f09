/*
 * Tests GatewaySetupSummaryExport::exportSummary, which takes three things: a function that builds
 * the summary text for a time, the export time, and a function that asks for a place given a
 * suggested file name. Each case checks the name offered, and that isExporting is true only while
 * the place is being asked for. It also checks the message and error flag left afterwards, for a
 * cancel, a path that works and a path whose folder does not exist.
 */
#include "BrivelGateway/SetupWizard/GatewaySetupSummaryExport.h"

#include "tests/support/TestHome.h"

#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace {

// A fixed UTC time, so the suggested file name is known in advance.
const QDateTime exportedAt(QDate(2026, 3, 4), QTime(5, 6, 7), Qt::UTC);

} // namespace

TEST(GatewaySetupSummaryExportTest, TheChosenPlaceGetsTheSummaryOrTheMessageSaysWhyNot)
{
    TestHome home;
    const struct {
        const char* name;
        std::optional<QString> place;   // none: the user cancelled
        QString message;
        bool isError;
        bool written;
    } cases[] = {
        {"cancelled", std::nullopt, QString(), false, false},
        {"a file in a folder that exists", home.filePath(QStringLiteral("summary.pdf")),
         QStringLiteral("Setup summary exported to ") + home.filePath(QStringLiteral("summary.pdf")), false, true},
        {"a folder that does not exist", home.filePath(QStringLiteral("missing/summary.pdf")),
         QStringLiteral("Export failed: "), true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        GatewaySetupSummaryExport summaryExport;
        QStringList offered;
        QList<QDateTime> summarised;
        // Recorded inside the place callback to show that isExporting is already set while the
        // user is asked.
        bool exportingWhileAsked = false;
        summaryExport.exportSummary(
            [&](const QDateTime& at) {
                summarised << at;
                return QStringLiteral("Brivel Gateway Setup Summary");
            },
            exportedAt,
            [&](const QString& fileName) {
                offered << fileName;
                exportingWhileAsked = summaryExport.isExporting();
                return c.place;
            });
        EXPECT_EQ(offered, QStringList{QStringLiteral("BrivelGateway-SetupSummary-20260304-050607.pdf")});
        EXPECT_TRUE(exportingWhileAsked);
        EXPECT_FALSE(summaryExport.isExporting());
        EXPECT_TRUE(summaryExport.message().startsWith(c.message)) << summaryExport.message().toStdString();
        // A cancel leaves no message at all; the other two cases must leave one.
        EXPECT_EQ(summaryExport.message().isEmpty(), c.message.isEmpty());
        EXPECT_EQ(summaryExport.messageIsError(), c.isError);
        if (c.place) {
            // Once a place is chosen, the text builder is called exactly once, with the same time
            // that named the file.
            EXPECT_EQ(summarised, QList<QDateTime>{exportedAt}) << "the file's time is the offered name's";
            EXPECT_EQ(QFileInfo::exists(*c.place), c.written);
        }
        if (c.isError) {
            // The error message is longer than its prefix, because the failure reason and the path
            // follow it.
            EXPECT_GT(summaryExport.message().size(), c.message.size()) << "the reason follows";
            EXPECT_TRUE(summaryExport.message().contains(*c.place)) << "and names the file it could not write";
        }
    }
}
