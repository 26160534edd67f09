#pragma once

#include <QJsonObject>
#include <QJsonValue>

// A registration reply that carries nothing: any JSON value reads as it.
struct BrvRegistrationResponse {
    QJsonObject toJson() const { return {}; }
    static BrvRegistrationResponse fromJson(const QJsonValue&) { return {}; }
    bool operator==(const BrvRegistrationResponse&) const = default;
};
