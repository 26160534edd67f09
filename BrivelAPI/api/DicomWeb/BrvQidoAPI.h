#pragma once

#include "BrivelAPI/api/DicomWeb/BrvInstanceResponse.h"
#include "BrivelAPI/api/DicomWeb/BrvQidoQueryRequest.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <QCoro/QCoroTask>

// Searches the cloud's DICOMweb store by QIDO-RS, and asks two questions about one study. The
// searches send GET with Accept "application/dicom+json", the include list, "fuzzymatching=true" and
// (for studies) the matching keys, and give the reply's DICOM JSON objects in reply order. A search
// fails with BrvTimeOutError on a time-out, BrvErrorResponse for the service's error body, else the
// client's BrvHttpClientError; a reply that is not a list of objects gives BrvUnknownError. UIDs are
// checked (digits and dots) before they go into a path; nothing is sent for another text.
class BrvQidoAPI {
public:
    BrvQidoAPI() = delete;

    static const QStringList& studyIncludeFields();      // modality, study-related instances, description
    static const QStringList& seriesIncludeFields();     // modality, series date, series-related instances, number
    static const QStringList& instanceIncludeFields();   // modality, series date, series-related instances

    static QCoro::Task<QList<QJsonObject>> getAll(BrvQidoQueryRequest query);
    static QCoro::Task<QList<QJsonObject>> getSeries();
    static QCoro::Task<QList<QJsonObject>> getSeries(QString studyInstanceUID);
    static QCoro::Task<QList<BrvInstanceResponse>> getInstances();
    static QCoro::Task<QList<BrvInstanceResponse>> getInstances(QString studyInstanceUID);
    static QCoro::Task<QList<BrvInstanceResponse>> getInstances(QString studyInstanceUID, QString seriesInstanceUID);

    // GET <base>/studies/{uid}/exists and .../numberofinstances with Accept "application/json"; these
    // fail as the JSON endpoints do (a 401 clears the stored token).
    static QCoro::Task<bool> studyExists(QString studyInstanceUID);
    static QCoro::Task<qint64> numberOfInstances(QString studyInstanceUID);
};
