#pragma once

#include "BrivelAPI/Common/BrvJsonRecord.h"

#include <QJsonObject>
#include <QString>

// One entry of a device's automatic downloads: a shared study and one of its study files.
struct BrvSharedStudyAutoDownloadDeviceInfoResponse {
    qint64 patientSharedStudyId = 0;
    QString studyFileId;

    static auto jsonFields()
    {
        using R = BrvSharedStudyAutoDownloadDeviceInfoResponse;
        return std::tuple{BrvJsonField("patientSharedStudyId", &R::patientSharedStudyId),
                          BrvJsonField("studyFileId", &R::studyFileId)};
    }
    static BrvSharedStudyAutoDownloadDeviceInfoResponse fromJson(const QJsonObject& json)   // throws JsonDecodingError
    {
        return BrvJsonRecord::decode<BrvSharedStudyAutoDownloadDeviceInfoResponse>(json);
    }
    QJsonObject toJson() const { return BrvJsonRecord::encode(*this); }
    bool operator==(const BrvSharedStudyAutoDownloadDeviceInfoResponse&) const = default;
};
