#pragma once

#include "KorUtils/PropertyWrappers/JsonCoding.h"

#include <QJsonObject>
#include <QString>

// One file attached to a bug report, as the administrators' bug-report list gives it.
struct BrvBugReportAttachmentResponse {
    qint64 id = 0;
    QString fileId;
    QString extension;
    QString name;
    qint64 sizeKb = 0;

    static BrvBugReportAttachmentResponse fromJson(const QJsonObject& json)   // throws JsonDecodingError
    {
        return {JsonCoding::decode<qint64>(json.value(QStringLiteral("id"))),
                JsonCoding::decode<QString>(json.value(QStringLiteral("fileId"))),
                JsonCoding::decode<QString>(json.value(QStringLiteral("extension"))),
                JsonCoding::decode<QString>(json.value(QStringLiteral("name"))),
                JsonCoding::decode<qint64>(json.value(QStringLiteral("sizeKb")))};
    }
    QJsonObject toJson() const
    {
        return {{QStringLiteral("id"), id},
                {QStringLiteral("fileId"), fileId},
                {QStringLiteral("extension"), extension},
                {QStringLiteral("name"), name},
                {QStringLiteral("sizeKb"), sizeKb}};
    }
    bool operator==(const BrvBugReportAttachmentResponse&) const = default;
};
