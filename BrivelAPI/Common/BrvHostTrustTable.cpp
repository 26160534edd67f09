/*
 * Builds the table of hosts allowed for HTTPS, with the evaluator each one gets, and loads the
 * pinned RSA key from the resource folder. defaults() gives every listed host standard validation
 * and pins the staging host when its key loads. loadPublicKey reads SubjectPublicKeyInfo DER as it
 * is and wraps a bare PKCS#1 key into that form first, using the two DER helpers. Lookups match
 * the host text exactly.
 */
#include "BrivelAPI/Common/BrvHostTrustTable.h"

#include "KorUtils/Bundle/BundleInfo.h"
#include "KorUtils/Log.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// DER length octets.
QByteArray derLength(qsizetype length)
{
    // Lengths below 128 take the short form of one byte. Longer ones take a count byte with the
    // high bit set, followed by the length in big-endian bytes: 270 gives 82 01 0E.
    if (length < 0x80)
        return QByteArray(1, static_cast<char>(length));
    QByteArray octets;
    for (qsizetype rest = length; rest > 0; rest >>= 8)
        octets.prepend(static_cast<char>(rest & 0xff));
    return static_cast<char>(0x80 | octets.size()) + octets;
}

// Wraps a PKCS#1 RSAPublicKey into the SubjectPublicKeyInfo that Qt reads.
QByteArray subjectPublicKeyInfo(const QByteArray& rsaPublicKey)
{
    static const QByteArray rsaAlgorithm = QByteArray::fromHex("300d06092a864886f70d0101010500");
    // A BIT STRING whose length counts the leading zero byte of unused bits, hence size + 1.
    const QByteArray bitString = '\x03' + derLength(rsaPublicKey.size() + 1) + '\x00' + rsaPublicKey;
    const QByteArray content = rsaAlgorithm + bitString;
    // The outer SEQUENCE holds the fixed rsaAlgorithm prefix and then the bit string.
    return '\x30' + derLength(content.size()) + content;
}

} // namespace

const QString BrvHostTrustTable::loopbackName = QStringLiteral("localhost");
const QString BrvHostTrustTable::loopbackAddress = QStringLiteral("127.0.0.1");
const QString BrvHostTrustTable::productionHost = QStringLiteral("api.brivel.cloud");
const QString BrvHostTrustTable::stagingHost = QStringLiteral("staging.api.brivel.cloud");
const QString BrvHostTrustTable::contentDeliveryHost = QStringLiteral("cdn.brivel.cloud");
const QStringList BrvHostTrustTable::publicAddresses{QStringLiteral("203.0.113.10"), QStringLiteral("203.0.113.11")};
const QStringList BrvHostTrustTable::localNetworkAddresses{QStringLiteral("192.168.1.10"), QStringLiteral("192.168.1.11"),
                                                           QStringLiteral("192.168.1.12"), QStringLiteral("192.168.1.13")};

BrvHostTrustTable BrvHostTrustTable::defaults(const QString& resourceFolder)
{
    BrvHostTrustTable table;
    // The loopback name, the public and local-network addresses and the content host get standard
    // validation only.
    for (const QString& host : QStringList{loopbackName} + publicAddresses + localNetworkAddresses
                                   + QStringList{contentDeliveryHost})
        table.setEvaluator(host, {});
    // Without a key that loads, the staging host is still allowed, with standard validation only,
    // instead of being refused.
    if (const std::optional<QSslKey> key = loadPublicKey(QStringLiteral("brivel-intermediate-publickey"), resourceFolder))
        table.setEvaluator(stagingHost, {PublicKeysTrustEvaluator({*key})});
    else
        table.setEvaluator(stagingHost, {});
    // loopbackAddress and productionHost are added outside the loop, each with standard validation
    // only.
    table.setEvaluator(loopbackAddress, {});
    table.setEvaluator(productionHost, {});
    return table;
}

void BrvHostTrustTable::setEvaluator(const QString& host, Evaluator evaluator)
{
    // QMap::insert overwrites an existing key, which is what makes a later entry replace an
    // earlier one.
    m_evaluators.insert(host, std::move(evaluator));
}

std::optional<BrvHostTrustTable::Evaluator> BrvHostTrustTable::evaluator(const QString& host) const
{
    // The match is case-sensitive: a host that differs only in letter case is not found and so is
    // refused.
    const auto found = m_evaluators.constFind(host);
    if (found == m_evaluators.constEnd())
        return std::nullopt;
    return *found;
}

std::optional<QSslKey> BrvHostTrustTable::loadPublicKey(const QString& name, const QString& resourceFolder)
{
    // The file is "<name>.der" in the folder; a file that is missing or cannot be opened gives
    // none and one debug line.
    QFile file(QDir(resourceFolder).filePath(name + QStringLiteral(".der")));
    if (!file.open(QIODevice::ReadOnly)) {
        Log::d(QStringLiteral("Failed to load public key data from bundle"));
        return std::nullopt;
    }
    const QByteArray bytes = file.readAll();
    // The bytes are tried first as SubjectPublicKeyInfo; if Qt rejects them, they are taken as a
    // PKCS#1 RSAPublicKey and wrapped before a second try.
    QSslKey key(bytes, QSsl::Rsa, QSsl::Der, QSsl::PublicKey);
    if (key.isNull())
        key = QSslKey(subjectPublicKeyInfo(bytes), QSsl::Rsa, QSsl::Der, QSsl::PublicKey);
    // Bytes that fail in both forms give none; the log line names the file but not its bytes.
    if (key.isNull()) {
        Log::d(QStringLiteral("Error creating public key: the data of %1.der is no DER-encoded RSA public key").arg(name));
        return std::nullopt;
    }
    return key;
}

QString BrvHostTrustTable::bundleResourceFolder()
{
    // The absolute path of the folder that holds the file at BundleInfo::defaultPath().
    return QFileInfo(BundleInfo::defaultPath()).absolutePath();
}
