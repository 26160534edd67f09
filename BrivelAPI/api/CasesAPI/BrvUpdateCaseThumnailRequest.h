/*
 * Carries the id of the case file whose image should become the case thumbnail. It is coded as the
 * single JSON key "caseFileId" through the shared record coder's field tuple.
 */
#pragma once

#include "BrivelAPI/Common/BrvJsonRecord.h"

#include <QJsonObject>

// Makes a case file the source of the case's thumbnail.
struct BrvUpdateCaseThumnailRequest {
    qint64 caseFileId = 0;

    static auto jsonFields()
    {
        using R = BrvUpdateCaseThumnailRequest;
        return std::tuple{BrvJsonField("caseFileId", &R::caseFileId)};
    }
    static BrvUpdateCaseThumnailRequest fromJson(const QJsonObject& json)   // throws JsonDecodingError
    {
        return BrvJsonRecord::decode<BrvUpdateCaseThumnailRequest>(json);
    }
    QJsonObject toJson() const { return BrvJsonRecord::encode(*this); }
    bool operator==(const BrvUpdateCaseThumnailRequest&) const = default;
};
