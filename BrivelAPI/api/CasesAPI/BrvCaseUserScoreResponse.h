/*
 * Holds a user's score record for a case and converts it to and from JSON through BrvJsonRecord,
 * with questions nesting BrvUserQuestionResponse records.
 */
#pragma once

#include "BrivelAPI/Common/BrvJsonRecord.h"
#include "BrivelAPI/api/CasesAPI/BrvCaseUserStatus.h"
#include "BrivelAPI/api/CasesAPI/BrvUserQuestionResponse.h"

#include <QJsonObject>
#include <QList>

// The signed-in user's result on a teaching case.
struct BrvCaseUserScoreResponse {
    qint64 score = 0;
    QList<BrvUserQuestionResponse> questions;
    // Both completion flags start false and are kept as received; nothing here derives them from
    // questions or state.
    bool visitedAllChapters = false;
    bool answeredAllQuestions = false;
    // The progress enum is stored under the key "state", while BrvCaseDetails keeps the same
    // BrvCaseUserStatus type under "status"; it defaults to notStarted.
    BrvCaseUserStatus state = BrvCaseUserStatus::notStarted;

    static auto jsonFields()
    {
        using R = BrvCaseUserScoreResponse;
        return std::tuple{BrvJsonField("score", &R::score),
                          BrvJsonField("questions", &R::questions),
                          BrvJsonField("visitedAllChapters", &R::visitedAllChapters),
                          BrvJsonField("answeredAllQuestions", &R::answeredAllQuestions),
                          BrvJsonField("state", &R::state)};
    }
    static BrvCaseUserScoreResponse fromJson(const QJsonObject& json)   // throws JsonDecodingError
    {
        return BrvJsonRecord::decode<BrvCaseUserScoreResponse>(json);
    }
    QJsonObject toJson() const { return BrvJsonRecord::encode(*this); }
    bool operator==(const BrvCaseUserScoreResponse&) const = default;
};
