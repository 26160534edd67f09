#pragma once

#include "BrivelAPI/Common/BrvJsonRecord.h"

#include <QJsonObject>
#include <QString>

// A category teaching cases are filed under; its id is what a case update sends.
struct BrvCaseCategory {
    qint64 id = 0;
    QString name;

    static auto jsonFields()
    {
        using R = BrvCaseCategory;
        return std::tuple{BrvJsonField("id", &R::id),
                          BrvJsonField("name", &R::name)};
    }
    static BrvCaseCategory fromJson(const QJsonObject& json) { return BrvJsonRecord::decode<BrvCaseCategory>(json); }
    QJsonObject toJson() const { return BrvJsonRecord::encode(*this); }
    bool operator==(const BrvCaseCategory&) const = default;
};
