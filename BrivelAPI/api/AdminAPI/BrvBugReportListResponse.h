/*
 * Holds one row of the administrators' bug-report list, read and written through BrvJsonRecord by
 * the key table in jsonFields. The reporting device is nested as a BrvUserDevice.
 */
#pragma once

#include "BrivelAPI/Common/BrvJsonRecord.h"
#include "BrivelAPI/api/UserDevicesAPI/BrvUserDevice.h"

#include <QJsonObject>
#include <QString>

// One bug report as the administrators list it. The dates stay the server's text; the
// reproducibility flag is spelled "isReproducable" on the wire.
struct BrvBugReportListResponse {
    qint64 id = 0;
    bool didHappenDuringOpening = false;
    bool didHappenDuringImport = false;
    QString createdDate;
    // The number of files attached; the attachments' records come from BugReports::attachments.
    qint64 attachmentCount = 0;
    QString updatedDate;
    bool isReproducable = false;
    // Whether the report is marked resolved; BugReports::resolve and unresolve change it on the
    // service.
    bool resolved = false;
    QString description;
    // A plain member, not std::optional as in BrvAdminUserLocationResponse, so this record has no
    // state without a device.
    BrvUserDevice device;

    static auto jsonFields()
    {
        using R = BrvBugReportListResponse;
        return std::tuple{BrvJsonField("id", &R::id),
                          BrvJsonField("didHappenDuringOpening", &R::didHappenDuringOpening),
                          BrvJsonField("didHappenDuringImport", &R::didHappenDuringImport),
                          BrvJsonField("createdDate", &R::createdDate),
                          BrvJsonField("attachmentCount", &R::attachmentCount),
                          BrvJsonField("updatedDate", &R::updatedDate),
                          BrvJsonField("isReproducable", &R::isReproducable),
                          BrvJsonField("resolved", &R::resolved),
                          BrvJsonField("description", &R::description),
                          BrvJsonField("device", &R::device)};
    }
    static BrvBugReportListResponse fromJson(const QJsonObject& json)   // throws JsonDecodingError
    {
        return BrvJsonRecord::decode<BrvBugReportListResponse>(json);
    }
    QJsonObject toJson() const { return BrvJsonRecord::encode(*this); }
    // Equality covers every member, the nested device included.
    bool operator==(const BrvBugReportListResponse&) const = default;
};
