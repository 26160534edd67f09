/*
 * Body of a chapter-file attachment, holding just the case file's id under the JSON key
 * "caseFileId". Encoding, decoding and equality all follow the one-entry field list in jsonFields.
 */
#pragma once

#include "BrivelAPI/Common/BrvJsonRecord.h"

#include <QJsonObject>

// Attaches an existing case file to a chapter.
struct BrvChapterAddFileRequest {
    qint64 caseFileId = 0;

    static auto jsonFields()
    {
        using R = BrvChapterAddFileRequest;
        return std::tuple{BrvJsonField("caseFileId", &R::caseFileId)};
    }
    static BrvChapterAddFileRequest fromJson(const QJsonObject& json)   // throws JsonDecodingError
    {
        return BrvJsonRecord::decode<BrvChapterAddFileRequest>(json);
    }
    QJsonObject toJson() const { return BrvJsonRecord::encode(*this); }
    bool operator==(const BrvChapterAddFileRequest&) const = default;
};
