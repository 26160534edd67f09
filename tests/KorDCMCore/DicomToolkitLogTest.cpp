#include "KorDCMCore/DicomToolkitLog.h"

#include "tests/support/DicomFixture.h"
#include "tests/support/TestHome.h"

#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

namespace {

class DicomToolkitLogTest : public ::testing::Test {
protected:
    TestHome home;

    // A valid file with garbage appended to its dataset, which the toolkit reads element by element.
    QString hostileFile(const QByteArray& tail)
    {
        const QString path = home.filePath(QStringLiteral("hostile.dcm"));
        DicomFixture::grey16().writeTo(path);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::Append));
        file.write(tail);
        return path;
    }
};

} // namespace

TEST_F(DicomToolkitLogTest, AFileThatMakesTheToolkitWarnForEveryElementWritesABoundedLog)
{
    // Unbounded, each case wrote tens of megabytes of warnings.
    const struct {
        const char* name;
        QByteArray tail;
    } cases[] = {
        {"a megabyte of zeros", QByteArray(1 << 20, '\0')},
        {"one element again and again, of an unknown kind",
         QByteArray("\x09\x00\x10\x00\x01\x02\x00\x00", 8).repeated(1 << 17)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QProcess probe;
        probe.setProcessChannelMode(QProcess::MergedChannels);
        probe.start(QStringLiteral(DICOM_READ_PROBE), {hostileFile(c.tail)});
        QByteArray output;
        while (probe.state() != QProcess::NotRunning) {
            probe.waitForReadyRead(1000);
            output += probe.readAll();
        }
        output += probe.readAll();
        ASSERT_EQ(probe.exitStatus(), QProcess::NormalExit);
        ASSERT_TRUE(output.endsWith(" converted\n")) << output.right(2000).toStdString();   // the probe got through

        EXPECT_LT(output.size(), 256 * 1024);
        EXPECT_LE(output.count('\n'), DicomToolkitLog::limits.linesPerProcess + 2);
        // The warnings still show, and that more were held back.
        EXPECT_TRUE(output.contains("dcmtk.dcmdata warning: ")) << output.left(2000).toStdString();
        EXPECT_TRUE(output.contains("the rest of this second is suppressed")) << output.left(2000).toStdString();
    }
}
