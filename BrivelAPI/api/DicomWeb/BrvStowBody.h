#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// A multipart STOW-RS body made ready before its request: the files in order, the boundary that
// frames them, the SHA-256 of exactly the bytes the body will be, and each file's size as it was
// hashed. The files are read again when the body is sent; one whose size changed meanwhile stops
// the request.
struct BrvStowBody {
    QStringList files;
    QByteArray boundary;
    QString digest;   // 64 lower-case hexadecimal digits
    QList<qint64> fileSizes;
    bool operator==(const BrvStowBody&) const = default;
};
