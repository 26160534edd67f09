/*
 * Accepts a server's certificate chain as soon as any certificate in it carries one of the pinned
 * public keys, and otherwise throws a server-trust failure naming the host.
 */
#include "BrivelAPI/Common/PublicKeysTrustEvaluator.h"

#include "BrivelAPI/Common/BrvErrors.h"

void PublicKeysTrustEvaluator::evaluate(const QList<QSslCertificate>& chain, const QString& host) const
{
    for (const QSslCertificate& certificate : chain) {
        const QSslKey serverKey = certificate.publicKey();
        // Certificates whose key cannot be read are skipped, so they neither match nor fail the
        // chain by themselves.
        if (serverKey.isNull())
            continue;
        if (publicKeys.contains(serverKey))
            return;
    }
    throw BrvHttpClientError(BrvHttpClientError::Kind::serverTrustFailed, std::nullopt,
                             BrvHttpClientError::TransportFailure::none,
                             QStringLiteral("No public keys were found for host %1.").arg(host));
}
