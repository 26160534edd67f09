#include "BrivelGateway/Shell/SingleInstanceAddress.h"

#include <QCryptographicHash>
#include <QFile>
#include <QStandardPaths>

#include <sys/un.h>
#include <unistd.h>

namespace {

// Qt takes a socket path of at most two bytes less than the address's field: the kernel's terminating
// zero and one byte more.
constexpr qsizetype longestSocketPath = sizeof(sockaddr_un::sun_path) - 2;

} // namespace

SingleInstanceAddress SingleInstanceAddress::inFolder(const QString& folder)
{
    const QString path = folder + QStringLiteral("/BrivelGateway.socket");
    const QByteArray encodedPath = QFile::encodeName(path);
    if (encodedPath.size() <= longestSocketPath)
        return {path, false};
    const QByteArray pathHash = QCryptographicHash::hash(encodedPath, QCryptographicHash::Sha256).toHex().left(32);
    return {QStringLiteral("BrivelGateway-%1-%2").arg(QString::number(::getuid()), QString::fromLatin1(pathHash)), true};
}

SingleInstanceAddress SingleInstanceAddress::standard()
{
    return inFolder(QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation));
}
