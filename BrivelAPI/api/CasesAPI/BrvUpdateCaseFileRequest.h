#pragma once

#include <QByteArray>

// The new display window and JPEG thumbnail of a file of a teaching case; the DICOM file stays. Sent
// as a multipart form; it has no JSON form.
struct BrvUpdateCaseFileRequest {
    float windowWidth = 0;
    float windowLevel = 0;
    QByteArray thumbnail;

    bool operator==(const BrvUpdateCaseFileRequest&) const = default;
};
