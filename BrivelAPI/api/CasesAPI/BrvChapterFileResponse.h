/*
 * A chapter's attachment record, which Chapters::Files::getList returns as a list. It holds its
 * own id, kept apart from the id inside the nested case file, plus the full BrvCaseFileResponse
 * that BrvJsonRecord decodes from the "caseFile" object.
 */
#pragma once

#include "BrivelAPI/Common/BrvJsonRecord.h"
#include "BrivelAPI/api/CasesAPI/BrvCaseFileResponse.h"

#include <QJsonObject>

// A case file attached to a chapter.
struct BrvChapterFileResponse {
    qint64 id = 0;
    BrvCaseFileResponse caseFile;

    static auto jsonFields()
    {
        using R = BrvChapterFileResponse;
        return std::tuple{BrvJsonField("id", &R::id),
                          BrvJsonField("caseFile", &R::caseFile)};
    }
    static BrvChapterFileResponse fromJson(const QJsonObject& json)   // throws JsonDecodingError
    {
        return BrvJsonRecord::decode<BrvChapterFileResponse>(json);
    }
    QJsonObject toJson() const { return BrvJsonRecord::encode(*this); }
    bool operator==(const BrvChapterFileResponse&) const = default;
};
