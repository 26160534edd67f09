#pragma once

#include <QList>
#include <QSslCertificate>
#include <QSslKey>
#include <QString>

// Key pinning on top of the standard certificate validation: a server passes when a certificate of
// its chain carries one of the pinned public keys.
class PublicKeysTrustEvaluator {
public:
    explicit PublicKeysTrustEvaluator(QList<QSslKey> publicKeys) : publicKeys(std::move(publicKeys)) {}

    QList<QSslKey> publicKeys;

    // Returns normally to accept; throws BrvHttpClientError serverTrustFailed ("no public keys found").
    void evaluate(const QList<QSslCertificate>& chain, const QString& host) const;

    bool operator==(const PublicKeysTrustEvaluator&) const = default;
};
