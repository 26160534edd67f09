#pragma once

#include <QString>

#include <QCoro/QCoroTask>

// Deletes a study, or one series of a study, from the cloud's DICOMweb store: DELETE
// <base>/studies/{study}[/series/{series}] with the body {}, the standard headers (Accept
// "application/json") and "DeviceId". Nothing is retried. Any failure is the client's
// BrvHttpClientError unchanged, with the status when one arrived ("Response status code was
// unacceptable: 404."); a UID that is not digits and dots fails before anything is sent.
class BrvDeleteAPI {
public:
    BrvDeleteAPI() = delete;

    static QCoro::Task<> deleteStudy(QString studyInstanceUID, QString deviceId);
    static QCoro::Task<> deleteSeries(QString studyInstanceUID, QString seriesInstanceUID, QString deviceId);
};
