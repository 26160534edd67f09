#pragma once

#include "BrivelAPI/Common/BrvJsonRecord.h"

#include <QJsonObject>
#include <QString>

// The body that shares one study with one person by e-mail; both keys are always written.
struct BrvShareStudyRequest {
    QString email;
    QString studyInstanceUID;

    static auto jsonFields()
    {
        using R = BrvShareStudyRequest;
        return std::tuple{BrvJsonField("email", &R::email), BrvJsonField("studyInstanceUID", &R::studyInstanceUID)};
    }
    static BrvShareStudyRequest fromJson(const QJsonObject& json)   // throws JsonDecodingError
    {
        return BrvJsonRecord::decode<BrvShareStudyRequest>(json);
    }
    QJsonObject toJson() const { return BrvJsonRecord::encode(*this); }
    bool operator==(const BrvShareStudyRequest&) const = default;
};
