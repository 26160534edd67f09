#pragma once

#include <QString>
#include <QStringList>

// A bug report: three switches, the user's description (sent as given: trimming is the caller's
// task), the files to attach (absolute paths) and the device identifier. Sent as a form, not as JSON.
struct BrvBugReportRequest {
    bool IsReproducable = false;
    bool DidHappenDuringImport = false;
    bool DidHappenDuringOpening = false;
    QString Description;
    QStringList Attachments;
    QString DeviceId;

    BrvBugReportRequest(bool isReproducable, QString deviceId, bool didHappenDuringImport, bool didHappenDuringOpening,
                        QString description, QStringList attachments)
        : IsReproducable(isReproducable),
          DidHappenDuringImport(didHappenDuringImport),
          DidHappenDuringOpening(didHappenDuringOpening),
          Description(std::move(description)),
          Attachments(std::move(attachments)),
          DeviceId(std::move(deviceId))
    {
    }
    bool operator==(const BrvBugReportRequest&) const = default;
};
