#pragma once

#include <QJsonObject>

// The parameters of an endpoint that sends nothing: no query for GET, the body {} otherwise.
struct BrvEmptyRequest {
    QJsonObject toJson() const { return {}; }
    static BrvEmptyRequest fromJson(const QJsonObject&) { return {}; }
    bool operator==(const BrvEmptyRequest&) const = default;
};
