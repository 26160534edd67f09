#pragma once

#include "tests/support/DicomFixture.h"

#include <QDir>
#include <QObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>

// A modality's study for the benchmarks that send with DCMTK's storescu: the files of one new study,
// each with a new SOP Instance UID, written to a folder; one storescu sending the folder.
namespace StorescuStudy {

// count files of side x side 16-bit pixels (512: about 0.5 MB a file).
inline void write(const QString& folder, int count, int side)
{
    QDir().mkpath(folder);
    DicomFixture fixture;
    fixture.rows = side;
    fixture.columns = side;
    for (int index = 0; index < count; ++index) {
        fixture.sopInstanceUid.clear();
        fixture.writeTo(QDir(folder).filePath(QStringLiteral("image%1.dcm").arg(index, 4, 10, QLatin1Char('0'))));
    }
}

// storescu sending every file of the folder over one association to the loopback port, Nagle's
// algorithm off; owned by parent.
inline QProcess* startSending(QObject* parent, const QString& folder, const QString& calledTitle, quint16 port)
{
    auto* sender = new QProcess(parent);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("TCP_NODELAY"), QStringLiteral("1"));
    sender->setProcessEnvironment(environment);
    sender->setProcessChannelMode(QProcess::MergedChannels);
    sender->start(QStringLiteral("storescu"), {QStringLiteral("-aet"), QStringLiteral("BENCH_SENDER"), QStringLiteral("-aec"), calledTitle,
                                               QStringLiteral("-R"), QStringLiteral("+sd"), QStringLiteral("127.0.0.1"), QString::number(port), folder});
    return sender;
}

// Ends the program unless storescu sent every file.
inline void expectSent(QProcess& sender)
{
    if (sender.state() != QProcess::NotRunning && !sender.waitForFinished(240000))
        qFatal("storescu did not finish");
    if (sender.exitStatus() != QProcess::NormalExit || sender.exitCode() != 0)
        qFatal("storescu failed (exit code %d): %s", sender.exitCode(), sender.readAll().constData());
}

} // namespace StorescuStudy
