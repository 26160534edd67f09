#pragma once

// A local store filled through the real import from DICOM files made here, with the dashboard state
// over it and the local browser's services, whose alerts a test answers and whose clock counts.
#include "BrivelGateway/App/GatewayAppState.h"
#include "BrivelGateway/Browsers/LocalBrowserServices.h"
#include "BrivelGateway/LocalStore/DBService.h"
#include "tests/support/ScriptedAlerts.h"
#include "tests/BrivelGateway/LocalStore/DicomDBFixture.h"
#include "tests/support/DicomFixture.h"

#include <QList>

#include <future>
#include <memory>

class LocalBrowserFixture : public DicomDBFixture {
protected:
    DBService dbService{*db};
    GatewayAppState appState{*db, notifications};
    ScriptedAlerts alerts;
    int clockReads = 0;   // the refresh times are 1, 2, 3 ... seconds after the epoch
    std::shared_ptr<QThreadPool> workers = LocalBrowserServices::defaultWorkers();

    void TearDown() override { workers->waitForDone(); }

    LocalBrowserServices services()
    {
        LocalBrowserServices made{*db, appState, notifications, alerts};
        made.workers = workers;
        made.clock = [this] { return QDateTime::fromSecsSinceEpoch(++clockReads, Qt::UTC); };
        return made;
    }
    // Holds the workers until the promise is kept: what is asked of them meanwhile waits.
    void holdWorkers(std::promise<void>& release)
    {
        workers->start([held = release.get_future().share()] { held.wait(); });
    }

    // One image of a study, imported as a received file is; returns the study's UID.
    QString importImage(DicomFixture fixture, const QString& name)
    {
        const QString path = home.filePath(QStringLiteral("received/") + name + QStringLiteral(".dcm"));
        QDir().mkpath(QFileInfo(path).absolutePath());
        fixture.writeTo(path);
        dbService.importFile(path);
        return fixture.studyInstanceUid;
    }
    // A study of images in one series.
    QString importStudy(const QString& uid, const QString& patientName, int images = 1, const QString& date = QStringLiteral("20260101"))
    {
        DicomFixture fixture;
        fixture.studyInstanceUid = uid;
        fixture.seriesInstanceUid = uid + QStringLiteral(".1");
        fixture.patientName = patientName;
        fixture.studyDate = date;
        for (int image = 0; image < images; ++image) {
            fixture.sopInstanceUid = uid + QStringLiteral(".1.") + QString::number(image + 1);
            importImage(fixture, fixture.sopInstanceUid);
        }
        return uid;
    }
};
