#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>

#include <optional>

// A network service to announce on the local network (DNS-SD over multicast DNS).
struct DCMNetService {
    QString domain;                                  // empty: the default domain
    QString type = QStringLiteral("_dicom._tcp");
    QString name;
    qint32 port = 0;
    QMap<QString, QByteArray> txtRecord;             // key to value bytes

    // The announcement of a DICOM listener: named after its AE title without surrounding white
    // space, with the TXT record peers read. None when the title is blank.
    static std::optional<DCMNetService> dicomListener(const QString& aeTitle, qint32 port,
                                                      const QString& preferredSyntaxText);

    bool operator==(const DCMNetService&) const = default;
};
