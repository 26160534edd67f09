/*
 * Checks UIDs before they go into URL paths. "1.2.840" passes the anchored pattern, while "",
 * "1..2", ".1" and "1." fail it, and checked throws invalidRequest for those.
 */
#include "BrivelAPI/api/DicomWeb/BrvDicomUid.h"

#include "BrivelAPI/Common/BrvErrors.h"

#include <QRegularExpression>

bool BrvDicomUid::isValid(const QString& uid)
{
    static const QRegularExpression pattern(QStringLiteral("^[0-9]+(\\.[0-9]+)*$"));
    return pattern.match(uid).hasMatch();
}

QString BrvDicomUid::checked(const QString& uid)
{
    if (!isValid(uid))
        throw BrvHttpClientError(BrvHttpClientError::Kind::invalidRequest, std::nullopt,
                                 BrvHttpClientError::TransportFailure::none, QStringLiteral("The UID is not a DICOM UID."));
    return uid;
}
