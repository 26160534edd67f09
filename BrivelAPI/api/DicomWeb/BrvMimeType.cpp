/*
 * Gives the media-type text for each case; for example, dicomJson gives "application/dicom+json".
 * A value outside the cases falls through the switch to the empty text.
 */
#include "BrivelAPI/api/DicomWeb/BrvMimeType.h"

const char* BrvMimeType::rawText(Value value)
{
    switch (value) {
    case png:
        return "image/png";
    case pdf:
        return "application/pdf";
    case csv:
        return "text/csv";
    case jpeg:
        return "image/jpeg";
    case json:
        return "application/json";
    case dicom:
        return "application/dicom";
    case zip:
        return "application/zip";
    case dicomJson:
        return "application/dicom+json";
    }
    return "";
}
