/*
 * Carries a single answer text and converts it to and from a JSON object with the one key "answer"
 * through BrvJsonRecord.
 */
#pragma once

#include "BrivelAPI/Common/BrvJsonRecord.h"

#include <QJsonObject>
#include <QString>

// A user's answer to a question, sent also when empty.
struct BrvCaseQuestionAnswerRequest {
    // A plain QString, not optional, so there is no absent state, only an empty string.
    QString answer;

    static auto jsonFields()
    {
        using R = BrvCaseQuestionAnswerRequest;
        return std::tuple{BrvJsonField("answer", &R::answer)};
    }
    static BrvCaseQuestionAnswerRequest fromJson(const QJsonObject& json)   // throws JsonDecodingError
    {
        return BrvJsonRecord::decode<BrvCaseQuestionAnswerRequest>(json);
    }
    QJsonObject toJson() const { return BrvJsonRecord::encode(*this); }
    bool operator==(const BrvCaseQuestionAnswerRequest&) const = default;
};
