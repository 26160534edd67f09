#pragma once

#include "BrivelAPI/Common/BrvJsonRecord.h"

#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

// The texts of a question, sent to change it. Made by hand, the wrong answers are trimmed and the
// empty ones dropped; read from JSON they stay as they stand.
struct BrvQuestionRequest {
    std::optional<QString> question;
    std::optional<QString> answer;
    std::optional<QString> explanation;
    QList<QString> wrongAnswers;

    BrvQuestionRequest() = default;
    BrvQuestionRequest(std::optional<QString> question, std::optional<QString> answer,
                       std::optional<QString> explanation, const QList<QString>& wrongAnswers);

    static auto jsonFields()
    {
        using R = BrvQuestionRequest;
        return std::tuple{BrvJsonField("question", &R::question),
                          BrvJsonField("answer", &R::answer),
                          BrvJsonField("explanation", &R::explanation),
                          BrvJsonField("wrongAnswers", &R::wrongAnswers)};
    }
    static BrvQuestionRequest fromJson(const QJsonObject& json)   // throws JsonDecodingError
    {
        return BrvJsonRecord::decode<BrvQuestionRequest>(json);
    }
    QJsonObject toJson() const { return BrvJsonRecord::encode(*this); }
    bool operator==(const BrvQuestionRequest&) const = default;
};
