#pragma once

#include <QJsonObject>
#include <QString>

// How many instances the cloud holds of a study.
struct BrvNumberOsInstancesResponse {
    QString studyInstanceUid;     // "studyInstanceUid"
    qint64 numberOfInstances = 0; // "numberOfInstances"

    // Both keys required, of their own JSON type (an integer without fraction). Throws JsonDecodingError.
    static BrvNumberOsInstancesResponse fromJson(const QJsonObject& json);
    QJsonObject toJson() const;
};
