#pragma once

#include <QJsonObject>
#include <QString>

// Whether the cloud holds a study.
struct BrvStudyExistsResponse {
    QString studyInstanceUid;   // "studyInstanceUid"
    bool exists = false;        // "exists"

    // Both keys required, of their own JSON type. Throws JsonDecodingError.
    static BrvStudyExistsResponse fromJson(const QJsonObject& json);
    QJsonObject toJson() const;
};
