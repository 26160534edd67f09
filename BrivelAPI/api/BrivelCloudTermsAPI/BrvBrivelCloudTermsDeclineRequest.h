#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QString>

// The refusal of a terms version, with the client time written as the acceptance writes it.
struct BrvBrivelCloudTermsDeclineRequest {
    QString version;
    QString clientTimestamp;

    BrvBrivelCloudTermsDeclineRequest(QString version, const QDateTime& clientTimestamp);

    static BrvBrivelCloudTermsDeclineRequest fromJson(const QJsonObject& json);   // throws JsonDecodingError
    QJsonObject toJson() const
    {
        return {{QStringLiteral("version"), version}, {QStringLiteral("clientTimestamp"), clientTimestamp}};
    }
    bool operator==(const BrvBrivelCloudTermsDeclineRequest&) const = default;

private:
    BrvBrivelCloudTermsDeclineRequest() = default;
};
