#pragma once

#include <QByteArray>
#include <QString>

// A new file of a teaching case: the DICOM file on disk, streamed when sent, its JPEG thumbnail and
// the display window. Sent as a multipart form; it has no JSON form.
struct BrvAddCaseFileRequest {
    float windowWidth = 0;
    float windowLevel = 0;
    QString dicom;   // absolute path of the DICOM file
    QByteArray thumbnail;

    bool operator==(const BrvAddCaseFileRequest&) const = default;
};
