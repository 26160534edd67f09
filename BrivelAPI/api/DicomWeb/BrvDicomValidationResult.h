#pragma once

#include "BrivelAPI/Common/BrvJsonRecord.h"

#include <QJsonObject>
#include <QString>

#include <optional>

// The service's answer to a validation: the errors it found, in its own words; none when it found none.
struct BrvDicomValidationResult {
    std::optional<QString> errors;

    static auto jsonFields()
    {
        using R = BrvDicomValidationResult;
        return std::tuple{BrvJsonField("errors", &R::errors)};
    }
    static BrvDicomValidationResult fromJson(const QJsonObject& json)   // throws JsonDecodingError
    {
        return BrvJsonRecord::decode<BrvDicomValidationResult>(json);
    }
    QJsonObject toJson() const { return BrvJsonRecord::encode(*this); }
    bool operator==(const BrvDicomValidationResult&) const = default;
};
