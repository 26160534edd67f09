/*
 * Builds a gateway application in a private test home against a loopback cloud, seeds it with
 * image records waiting for upload, and lets each screen reshape that data. The constructor sets
 * up the cloud, makes the application with the home's paths, saves a disabled listener on port 0
 * and routes every cloud request through the reply table by its target. The destructor undoes this
 * in reverse: listener, application, the web socket manager, the cloud's handler, then the cloud.
 * The helpers change the database only through the application's own connection.
 */
#include "tests/screens/ScreenFixture.h"

#include "BrivelGateway/Receive/StoreListenerService.h"
#include "BrivelGateway/Settings/DCMListenerSettings.h"
#include "BrivelAPI/Common/BrivelAPI.h"
#include "BrivelAPI/Common/NetworkSettings.h"
#include "BrivelAPI/Websocket/BrvWebSocketManager.h"
#include "tests/support/SignedInAccount.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>

#include <QDir>
#include <QFile>

ScreenFixture::ScreenFixture()
{
    // The cloud is set up before the application exists and torn down last of all in the
    // destructor.
    m_cloud.SetUp();
    GatewayApplication::Options options;
    options.defaultsPath = m_home.filePath(QStringLiteral("defaults.json"));
    options.databasePath = m_home.filePath(QStringLiteral("data/BrivelGateway.sqlite"));
    options.storageRoot = m_home.filePath(QStringLiteral("Orlun Data"));
    options.logger = &m_logger;
    options.announceOnNetwork = false;
    m_application = std::make_unique<GatewayApplication>(std::move(options));
    m_application->store().listenerService().setBindAddress(QStringLiteral("127.0.0.1"));
    // Saved into the application's defaults, so the stored listener is off, advertises nothing and
    // asks for no fixed port.
    DCMListenerSettings listener = DCMListenerSettings::defaults();
    listener.port = 0;   // a port of the system's choosing
    listener.isEnabled = false;
    listener.advertiseWithBonjour = false;
    Settings::saveListenerSettings(listener, m_application->defaults());
    recordImages(recordedImages);
    // Only ping is scripted at first; the handler captures this, so the destructor must clear it
    // before the fixture goes away.
    m_replies.insert(ping, ScriptedReply::json(200, "{}"));
    CloudTestEnvironment::server().setHandler(
        [this](const RecordedRequest& request) { return m_replies.value(request.target, ScriptedReply::json(404, "{}")); });
}

ScreenFixture::~ScreenFixture()
{
    // Listening stops while the store still exists, before the application that owns it is
    // destroyed.
    m_application->store().listenerService().stopListening();
    m_application.reset();
    BrivelAPI::webSocketManager()->stop();
    CloudTestEnvironment::server().setHandler({});
    m_cloud.TearDown();
}

void ScreenFixture::recordImages(int count)
{
    const QString folder = m_home.filePath(QStringLiteral("Orlun Data/screens"));
    QDir().mkpath(folder);
    QList<ParsedDicomFile> files;
    for (int index = 0; index < count; ++index) {
        ParsedDicomFile file;
        file.patientUID = QStringLiteral("SCREENS-1");
        file.studyID = QStringLiteral("2.25.1");
        file.seriesID = QStringLiteral("2.25.1.%1").arg(index / 100);
        file.seriesInstanceUID = file.seriesID;
        file.sopUID = QStringLiteral("2.25.1.%1.%2").arg(index / 100).arg(index);
        file.filePath = QDir(folder).filePath(QString::number(index));
        // Opening for writing creates an empty file named after the index; it closes when stored
        // leaves scope at the end of the iteration.
        QFile stored(file.filePath);
        if (!stored.open(QIODevice::WriteOnly))
            qFatal("ScreenFixture: cannot write a stored file");
        file.modality = QStringLiteral("CT");
        file.imageID = index + 1;
        file.hasDICOM = true;
        files << file;
    }
    m_application->database().storeDicomElements(files);
}

void ScreenFixture::signIn(const std::optional<QString>& workplace)
{
    // Signing out only clears the stored token and scripts no replies.
    if (!workplace) {
        NetworkSettings::setToken(std::nullopt);
        return;
    }
    signInAsUser42(m_replies, workplace);
}

void ScreenFixture::completeSetup()
{
    m_application->settings().gatewaySetupCompleted = true;
    m_application->settings().gatewaySetupVersion = 1;
}

void ScreenFixture::forgetRecords()
{
    // Through the application's own connection, whose kept counts follow every change it makes.
    m_application->database().perform([](SQLite::Database& database) {
        database.exec("DELETE FROM DicomImage; DELETE FROM Series; DELETE FROM Study;");
    });
}

void ScreenFixture::setRecordReadsFail(bool fail)
{
    // The counts are read from the application's kept table: without it every count fails.
    m_application->database().perform([fail](SQLite::Database& database) {
        // The two renames must alternate: asking twice for the same state names a table that no
        // longer exists, and the exec throws.
        database.exec(fail ? "ALTER TABLE temp.RecordCounts RENAME TO RecordCountsAway"
                           : "ALTER TABLE temp.RecordCountsAway RENAME TO RecordCounts");
    });
}

void ScreenFixture::restoreRecords()
{
    // The reinserted rows get new keys, and all of them again wait for upload.
    forgetRecords();
    recordImages(recordedImages);
}

void ScreenFixture::spreadTrafficOverTheDay(const QDateTime& now)
{
    // Images per hour, from 23 hours ago to the current hour: quiet at night, busy through the day.
    static constexpr int perHour[24] = {4, 2, 0, 0, 1, 6, 18, 42, 77, 96, 88, 70, 64, 81, 93, 85, 71, 58, 46, 37, 29, 21, 14, 9};
    // The 24 counts add up to 1012, so with 1284 recorded images the last 272 by key fall outside
    // the window.
    m_application->database().perform([&](SQLite::Database& database) {
        SQLite::Transaction transaction(database);
        SQLite::Statement images(database, "SELECT pk FROM DicomImage ORDER BY pk");
        SQLite::Statement update(database, "UPDATE DicomImage SET createDate = ?1, uploadDate = ?2, syncState = ?3 WHERE pk = ?4");
        // The current hour is cut to its start, dropping minutes and seconds.
        const QDateTime currentHour(now.date(), QTime(now.time().hour(), 0));
        int hour = 0;
        int inHour = 0;
        int index = 0;
        while (images.executeStep()) {
            // Moves on past hours whose count is reached, which also skips the hours whose count
            // is 0.
            while (hour < 24 && inHour >= perHour[hour]) {
                ++hour;
                inHour = 0;
            }
            update.reset();
            if (hour < 24) {
                // Hour 0 starts 23 hours before the current hour, and hour 23 is the current hour.
                const QDateTime bucket = currentHour.addSecs(-3600 * (23 - hour));
                // Images spread over the first 50 minutes: in hour 9, with 96 images, the 48th
                // arrives 48 × 3000 / 96 = 1500 s in.
                const QDateTime received = bucket.addSecs(inHour * 3000 / std::max(perHour[hour], 1));
                update.bind(1, received.toMSecsSinceEpoch() / 1000.0);
                // Every twelfth image failed; the others went up within minutes, except in two busy
                // hours where the last of them went up in the next hour.
                if (index % 12 == 11) {
                    // A bind without a value stores NULL, so a failed image has no upload date.
                    update.bind(2);
                    update.bind(3, 2);
                } else {
                    // The failure test comes first, so a failed image in a late range stays
                    // failed. In hour 9 the late ones are inHour 76 to 95; inHour 80 goes up at
                    // the start of the next hour and inHour 95 goes up 15 minutes into it.
                    const bool late = (hour == 9 || hour == 14) && inHour >= perHour[hour] - 20;
                    const QDateTime sent = late ? bucket.addSecs(3600 + inHour % 20 * 60) : received.addSecs(240);
                    // Capped at now, so an image received minutes ago in the current hour has no
                    // upload date in the future.
                    update.bind(2, std::min(sent, now).toMSecsSinceEpoch() / 1000.0);
                    update.bind(3, 1);
                }
                ++inHour;
            } else {
                update.bind(1, now.addDays(-3).toMSecsSinceEpoch() / 1000.0);   // before the window: waiting
                update.bind(2);
                update.bind(3, 0);
            }
            update.bind(4, images.getColumn(0).getInt64());
            update.exec();
            ++index;
        }
        // Without the commit, the transaction's destructor rolls all of the updates back.
        transaction.commit();
    });
}
