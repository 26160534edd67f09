/*
 * Holds one attachment record of a bug report and converts it to and from a JSON object through
 * BrvJsonRecord, with each BrvJsonField in jsonFields pairing a key with a member.
 */
#pragma once

#include "BrivelAPI/Common/BrvJsonRecord.h"

#include <QJsonObject>
#include <QString>

// One file attached to a bug report, as the administrators' bug-report list gives it.
struct BrvBugReportAttachmentResponse {
    // The record has two identifiers, the numeric id and the string fileId; nothing here links one
    // to the other.
    qint64 id = 0;
    QString fileId;
    QString extension;
    QString name;
    qint64 sizeKb = 0;

    static auto jsonFields()
    {
        using R = BrvBugReportAttachmentResponse;
        return std::tuple{BrvJsonField("id", &R::id),
                          BrvJsonField("fileId", &R::fileId),
                          BrvJsonField("extension", &R::extension),
                          BrvJsonField("name", &R::name),
                          BrvJsonField("sizeKb", &R::sizeKb)};
    }
    static BrvBugReportAttachmentResponse fromJson(const QJsonObject& json)   // throws JsonDecodingError
    {
        return BrvJsonRecord::decode<BrvBugReportAttachmentResponse>(json);
    }
    QJsonObject toJson() const { return BrvJsonRecord::encode(*this); }
    bool operator==(const BrvBugReportAttachmentResponse&) const = default;
};
