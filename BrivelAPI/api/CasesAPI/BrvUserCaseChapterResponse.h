/*
 * Decodes one chapter of a case as the signed-in user sees it. It nests a list of
 * question-and-answer records, and the record coder decodes each one through
 * BrvUserQuestionResponse's own field table. Equality compares every member, including the nested
 * questions.
 */
#pragma once

#include "BrivelAPI/Common/BrvJsonRecord.h"
#include "BrivelAPI/api/CasesAPI/BrvUserQuestionResponse.h"

#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

// One chapter as the signed-in user works through it, with its questions and the user's answers.
struct BrvUserCaseChapterResponse {
    qint64 id = 0;
    // order is a plain number taken from the reply; nothing here sorts the chapters by it.
    qint64 order = 0;
    std::optional<QString> name;
    std::optional<QString> description;
    QList<BrvUserQuestionResponse> questions;

    static auto jsonFields()
    {
        using R = BrvUserCaseChapterResponse;
        return std::tuple{BrvJsonField("id", &R::id),
                          BrvJsonField("order", &R::order),
                          BrvJsonField("name", &R::name),
                          BrvJsonField("description", &R::description),
                          BrvJsonField("questions", &R::questions)};
    }
    static BrvUserCaseChapterResponse fromJson(const QJsonObject& json)   // throws JsonDecodingError
    {
        return BrvJsonRecord::decode<BrvUserCaseChapterResponse>(json);
    }
    QJsonObject toJson() const { return BrvJsonRecord::encode(*this); }
    bool operator==(const BrvUserCaseChapterResponse&) const = default;
};
