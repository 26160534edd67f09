/*
 * Builds the DNS-SD announcement of a DICOM listener from its AE title, its port and the text of
 * its preferred transfer syntax.
 */
#include "KorDCMNetwork/DCMNetService.h"

std::optional<DCMNetService> DCMNetService::dicomListener(const QString& aeTitle, qint32 port,
                                                          const QString& preferredSyntaxText)
{
    const QString title = aeTitle.trimmed();
    // A title of only white space gives none, so nothing is announced under an empty name.
    if (title.isEmpty())
        return std::nullopt;
    // The trimmed title's UTF-8 bytes serve as the value of the identity and description keys
    // alike.
    const QByteArray titleBytes = title.toUtf8();
    DCMNetService service;
    service.name = title;
    // The port is not checked here; registerService refuses any port outside 1 to 65535.
    service.port = port;
    service.txtRecord = {
        {QStringLiteral("UID"), titleBytes},
        {QStringLiteral("AETitle"), titleBytes},
        {QStringLiteral("serverDescription"), titleBytes},
        {QStringLiteral("Description"), titleBytes},
        {QStringLiteral("CGET"), QByteArrayLiteral("YES")},
        // Spelled so: peers read the key under exactly this name.
        {QStringLiteral("prefferedSyntax"), preferredSyntaxText.toUtf8()},
        {QStringLiteral("icon"), QByteArrayLiteral("desktopcomputer")},
        {QStringLiteral("isQueryable"), QByteArrayLiteral("0")},
    };
    return service;
}
