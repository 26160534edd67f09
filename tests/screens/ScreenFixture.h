#pragma once

#include "BrivelGateway/Shell/GatewayApplication.h"
#include "tests/support/CloudTestEnvironment.h"
#include "tests/support/RecordingLogger.h"
#include "tests/support/TestHome.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>

#include <memory>
#include <optional>

// The world every screen is drawn in: the application object with its services in a private home,
// its listener on loopback, and a loopback cloud whose replies a screen scripts.
class ScreenFixture {
public:
    inline static const QByteArray ping = "/cloud/api/status/ping";
    // Received images waiting for upload, as the counters show them.
    static constexpr qint64 recordedImages = 1284;

    ScreenFixture();
    ~ScreenFixture();

    GatewayApplication& application() { return *m_application; }
    // The cloud answers every request with its scripted reply, 404 for the rest.
    QHash<QByteArray, ScriptedReply>& replies() { return m_replies; }

    // Stored credentials and an account of this workplace; none signs out.
    void signIn(const std::optional<QString>& workplace);
    void completeSetup();

    // The local database without any record, as on a new installation.
    void forgetRecords();
    // Makes every read of the images fail (their table renamed away), or brings them back.
    void setRecordReadsFail(bool fail);
    // The recorded images again, all of them waiting for upload, as the fixture starts.
    void restoreRecords();
    // The recorded images received over the day before now, most of them sent within the hour they
    // came, some failed; their counts per hour are those of a busy day at a clinic.
    void spreadTrafficOverTheDay(const QDateTime& now);

private:
    // Received images waiting for upload, for the counters.
    void recordImages(int count);

    CloudTestEnvironment m_cloud;
    TestHome m_home;
    RecordingLogger m_logger;
    std::unique_ptr<GatewayApplication> m_application;
    QHash<QByteArray, ScriptedReply> m_replies;
};
