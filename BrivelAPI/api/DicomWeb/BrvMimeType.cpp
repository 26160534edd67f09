#include "BrivelAPI/api/DicomWeb/BrvMimeType.h"

const QStringList& BrvMimeType::rawValues()
{
    static const QStringList texts{
        QStringLiteral("image/png"),
        QStringLiteral("application/pdf"),
        QStringLiteral("text/csv"),
        QStringLiteral("image/jpeg"),
        QStringLiteral("application/json"),
        QStringLiteral("application/dicom"),
        QStringLiteral("application/zip"),
        QStringLiteral("application/dicom+json"),
    };
    return texts;
}
