/*
 * Decoded record of one question as Questions::create, get and getList return it. BrvJsonRecord
 * maps its seven fields to JSON keys of the same names through jsonFields, and equality compares
 * them all. The three texts are std::optional, so an unset text stays distinct from an empty one,
 * while wrongAnswers is a plain list that may be empty. type defaults to trueFalse, and id and
 * order default to 0 until decoded.
 */
#pragma once

#include "BrivelAPI/Common/BrvJsonRecord.h"
#include "BrivelAPI/api/CasesAPI/BrvCaseQuestionType.h"

#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

// One question of a chapter: its kind, texts, the wrong answers offered beside the correct one and
// its position.
struct BrvQuestionResponse {
    qint64 id = 0;
    BrvCaseQuestionType type = BrvCaseQuestionType::trueFalse;
    std::optional<QString> question;
    std::optional<QString> answer;
    std::optional<QString> explanation;
    QList<QString> wrongAnswers;
    qint64 order = 0;

    static auto jsonFields()
    {
        using R = BrvQuestionResponse;
        return std::tuple{BrvJsonField("id", &R::id),
                          BrvJsonField("type", &R::type),
                          BrvJsonField("question", &R::question),
                          BrvJsonField("answer", &R::answer),
                          BrvJsonField("explanation", &R::explanation),
                          BrvJsonField("wrongAnswers", &R::wrongAnswers),
                          BrvJsonField("order", &R::order)};
    }
    static BrvQuestionResponse fromJson(const QJsonObject& json)   // throws JsonDecodingError
    {
        return BrvJsonRecord::decode<BrvQuestionResponse>(json);
    }
    QJsonObject toJson() const { return BrvJsonRecord::encode(*this); }
    bool operator==(const BrvQuestionResponse&) const = default;
};
