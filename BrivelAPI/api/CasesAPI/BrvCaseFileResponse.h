/*
 * Describes one stored image file of a case, converted to and from JSON through BrvJsonRecord via
 * the keys in jsonFields.
 */
#pragma once

#include "BrivelAPI/Common/BrvJsonRecord.h"

#include <QJsonObject>
#include <QString>

// One image file of a teaching case: the stored DICOM file, its thumbnail and the display window.
struct BrvCaseFileResponse {
    qint64 id = 0;
    // Same float window pair as BrvAddCaseFileRequest, but the DICOM file and thumbnail are named
    // by the string ids below instead of a path and bytes; the defaulted == compares the floats
    // exactly.
    float windowWidth = 0;
    float windowLevel = 0;
    QString dicomFileId;
    QString thumbnailId;

    static auto jsonFields()
    {
        using R = BrvCaseFileResponse;
        return std::tuple{BrvJsonField("id", &R::id),
                          BrvJsonField("windowWidth", &R::windowWidth),
                          BrvJsonField("windowLevel", &R::windowLevel),
                          BrvJsonField("dicomFileId", &R::dicomFileId),
                          BrvJsonField("thumbnailId", &R::thumbnailId)};
    }
    static BrvCaseFileResponse fromJson(const QJsonObject& json)   // throws JsonDecodingError
    {
        return BrvJsonRecord::decode<BrvCaseFileResponse>(json);
    }
    QJsonObject toJson() const { return BrvJsonRecord::encode(*this); }
    bool operator==(const BrvCaseFileResponse&) const = default;
};
