#pragma once

#include <QJsonObject>
#include <QJsonValue>

// The reply of an endpoint whose reply carries nothing the client uses: any JSON document, and an
// empty body, reads as it.
struct BrvEmptyResponse {
    QJsonObject toJson() const { return {}; }
    static BrvEmptyResponse fromJson(const QJsonValue&) { return {}; }
    bool operator==(const BrvEmptyResponse&) const = default;
};
