#pragma once

#include "BrivelAPI/Common/BrvJsonRecord.h"

#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

// The new general section of a teaching case: its title, the ids of its categories and its
// description, sent as given.
struct BrvUpdateCaseGeneralRequest {
    QString name;
    QList<qint64> categories;
    std::optional<QString> description;

    BrvUpdateCaseGeneralRequest() = default;
    BrvUpdateCaseGeneralRequest(QString name, QList<qint64> categories, std::optional<QString> description)
        : name(std::move(name)), categories(std::move(categories)), description(std::move(description))
    {
    }

    static auto jsonFields()
    {
        using R = BrvUpdateCaseGeneralRequest;
        return std::tuple{BrvJsonField("name", &R::name),
                          BrvJsonField("categories", &R::categories),
                          BrvJsonField("description", &R::description)};
    }
    static BrvUpdateCaseGeneralRequest fromJson(const QJsonObject& json)   // throws JsonDecodingError
    {
        return BrvJsonRecord::decode<BrvUpdateCaseGeneralRequest>(json);
    }
    QJsonObject toJson() const { return BrvJsonRecord::encode(*this); }
    bool operator==(const BrvUpdateCaseGeneralRequest&) const = default;
};
