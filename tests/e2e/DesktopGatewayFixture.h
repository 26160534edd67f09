#pragma once

// The gateway's own executable as a user runs it, on a desktop of the test's own (Xvfb, openbox,
// trayer), its cloud a loopback test server named in the bundle information beside the program, and a
// modality that sends it a study with storescu. The listener listens on every interface, so the tests
// of this fixture run in a network namespace of their own.
#include "tests/e2e/EndToEndGateway.h"
#include "tests/e2e/InstalledGateway.h"

#include "tests/support/ApiTestServer.h"
#include "tests/support/DesktopSession.h"
#include "tests/support/DicomFixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <SQLiteCpp/SQLiteCpp.h>

#include <gtest/gtest.h>

class DesktopGatewayFixture : public ::testing::Test {
protected:
    using Window = DesktopSession::Window;
    using Exit = DesktopProcess::Exit;

    static constexpr std::chrono::milliseconds timeout = std::chrono::seconds(30);
    inline static const QString wizardTitle = QStringLiteral("Brivel Gateway Setup");
    inline static const QString dashboardTitle = QStringLiteral("Brivel Gateway");
    static constexpr int studySize = 10;
    inline static const Exit clean{QProcess::NormalExit, 0};

    QTemporaryDir folder;   // the program as installed for the test, and the modality's files
    ApiTestServer cloud;
    DesktopSession desktop;
    const QString program = install();

    explicit DesktopGatewayFixture(DesktopSession::TrayHost tray = DesktopSession::TrayHost::running) : desktop(tray) {}

    // The built program, installed in the test's folder with bundle information that names the loopback cloud.
    QString install() const
    {
        return InstalledGateway::install(QStringLiteral(BRIVEL_GATEWAY_EXECUTABLE), folder.path(),
                                         cloud.url(QStringLiteral("/cloud/")));
    }

    QString settingsPath() const { return InstalledGateway::settingsPath(desktop.configHome()); }

    void completeSetup(quint16 port) const { InstalledGateway::completeSetup(desktop.configHome(), port); }

    static quint16 freePort() { return InstalledGateway::freePort(); }

    // Images the gateway's database holds, read from its file without writing to it.
    qint64 recordedImages() const
    {
        const QString path = desktop.dataHome() + QStringLiteral("/BrivelGateway/BrivelGateway.sqlite");
        if (!QFileInfo::exists(path))
            return 0;
        SQLite::Database database(path.toStdString(), SQLite::OPEN_READONLY);
        database.setBusyTimeout(5000);
        return database.execAndGet("SELECT COUNT(*) FROM DicomImage").getInt64();
    }

    // Files of one study, as a modality sends them.
    QStringList makeStudy() const
    {
        const QString study = folder.filePath(QStringLiteral("modality"));
        QDir().mkpath(study);
        DicomFixture fixture;
        fixture.studyInstanceUid = QStringLiteral("1.2.826.0.1.3680043.10.1337.1");
        fixture.seriesInstanceUid = QStringLiteral("1.2.826.0.1.3680043.10.1337.1.1");
        QStringList files;
        for (int index = 0; index < studySize; ++index) {
            fixture.sopInstanceUid.clear();
            files << QDir(study).filePath(QStringLiteral("image%1.dcm").arg(index));
            fixture.writeTo(files.last());
        }
        return files;
    }

    // storescu on loopback to the AE title given; the event loop runs meanwhile, for the cloud's requests.
    static void send(quint16 port, const QStringList& files, const QString& calledAETitle = EndToEndGateway::aeTitle)
    {
        QProcess storescu;
        storescu.setProcessChannelMode(QProcess::MergedChannels);
        QSignalSpy finished(&storescu, &QProcess::finished);
        storescu.start(QStringLiteral("storescu"), QStringList{QStringLiteral("-aet"), QStringLiteral("MODALITY"),
                                                               QStringLiteral("-aec"), calledAETitle,
                                                               QStringLiteral("127.0.0.1"), QString::number(port)}
                                                       + files);
        ASSERT_TRUE(finished.wait(int(timeout.count()))) << "storescu did not finish";
        ASSERT_EQ(storescu.exitStatus(), QProcess::NormalExit);
        ASSERT_EQ(storescu.exitCode(), 0) << storescu.readAll().constData();
    }

    bool isActive(const Window& window) const
    {
        return desktop.waitForWindow(
                          [&] {
                              const std::optional<Window> active = desktop.activeWindow();
                              return active && active->id == window.id ? QList{*active} : QList<Window>();
                          },
                          timeout)
            .has_value();
    }
};
