#pragma once

#include <QJsonObject>
#include <QJsonValue>

// The parameters of the user reads: nothing, so a GET that sends it has no query string.
struct BrvUserRequest {
    QJsonObject toJson() const { return {}; }
    static BrvUserRequest fromJson(const QJsonValue&) { return {}; }
    bool operator==(const BrvUserRequest&) const = default;
};
