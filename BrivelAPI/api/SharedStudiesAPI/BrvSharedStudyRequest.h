#pragma once

#include "BrivelAPI/Common/BrvJsonRecord.h"

#include <QJsonObject>
#include <QString>

// The study whose shares are listed, sent in the URL query.
struct BrvSharedStudyRequest {
    QString studyInstanceUID;

    static auto jsonFields()
    {
        using R = BrvSharedStudyRequest;
        return std::tuple{BrvJsonField("studyInstanceUID", &R::studyInstanceUID)};
    }
    static BrvSharedStudyRequest fromJson(const QJsonObject& json)   // throws JsonDecodingError
    {
        return BrvJsonRecord::decode<BrvSharedStudyRequest>(json);
    }
    QJsonObject toJson() const { return BrvJsonRecord::encode(*this); }
    bool operator==(const BrvSharedStudyRequest&) const = default;
};
