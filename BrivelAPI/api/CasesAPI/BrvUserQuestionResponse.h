/*
 * Pairs a question, decoded under "question" as a nested BrvQuestionResponse, with the user's
 * answer text under "userAnswer". The answer has no value when the user has not answered. Both
 * directions go through the shared record coder.
 */
#pragma once

#include "BrivelAPI/Common/BrvJsonRecord.h"
#include "BrivelAPI/api/CasesAPI/BrvQuestionResponse.h"

#include <QJsonObject>
#include <QString>

#include <optional>

// A question with the signed-in user's answer, when there is one.
struct BrvUserQuestionResponse {
    BrvQuestionResponse question;
    std::optional<QString> userAnswer;

    static auto jsonFields()
    {
        using R = BrvUserQuestionResponse;
        return std::tuple{BrvJsonField("question", &R::question),
                          BrvJsonField("userAnswer", &R::userAnswer)};
    }
    static BrvUserQuestionResponse fromJson(const QJsonObject& json)   // throws JsonDecodingError
    {
        return BrvJsonRecord::decode<BrvUserQuestionResponse>(json);
    }
    QJsonObject toJson() const { return BrvJsonRecord::encode(*this); }
    bool operator==(const BrvUserQuestionResponse&) const = default;
};
