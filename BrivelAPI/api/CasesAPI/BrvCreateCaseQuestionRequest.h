/*
 * Body sent by Questions::create, holding the kind of the new question under "type" and defaulting
 * to trueFalse when built without one. Its JSON form follows BrvJsonRecord's handling of
 * BrvCaseQuestionType, and equality compares the type alone.
 */
#pragma once

#include "BrivelAPI/Common/BrvJsonRecord.h"
#include "BrivelAPI/api/CasesAPI/BrvCaseQuestionType.h"

#include <QJsonObject>

// The kind of a question to create.
struct BrvCreateCaseQuestionRequest {
    BrvCaseQuestionType type = BrvCaseQuestionType::trueFalse;

    static auto jsonFields()
    {
        using R = BrvCreateCaseQuestionRequest;
        return std::tuple{BrvJsonField("type", &R::type)};
    }
    static BrvCreateCaseQuestionRequest fromJson(const QJsonObject& json)   // throws JsonDecodingError
    {
        return BrvJsonRecord::decode<BrvCreateCaseQuestionRequest>(json);
    }
    QJsonObject toJson() const { return BrvJsonRecord::encode(*this); }
    bool operator==(const BrvCreateCaseQuestionRequest&) const = default;
};
