#include "BrivelAPI/api/DicomWeb/BrvMimeType.h"

const QList<BrvMimeType>& BrvMimeType::allCases()
{
    static const QList<BrvMimeType> all{png, pdf, csv, jpeg, json, dicom, zip, dicomJson};
    return all;
}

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
