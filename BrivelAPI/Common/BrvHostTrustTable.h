#pragma once

#include "BrivelAPI/Common/PublicKeysTrustEvaluator.h"

#include <QMap>
#include <QSslKey>
#include <QString>
#include <QStringList>

#include <optional>

// The HTTPS hosts the library may reach, each with how it is evaluated. Every host gets the standard
// certificate and host-name validation; a host may add pinned keys on top. A host outside the
// table is refused before anything is sent.
class BrvHostTrustTable {
public:
    struct Evaluator {
        std::optional<PublicKeysTrustEvaluator> pinnedKeys;   // none: standard validation only
        bool operator==(const Evaluator&) const = default;
    };

    static const QString loopbackName;
    static const QString loopbackAddress;
    static const QString productionHost;
    static const QString stagingHost;
    static const QString contentDeliveryHost;
    static const QStringList publicAddresses;
    static const QStringList localNetworkAddresses;

    // The table of the product: the hosts above; the staging host pinned to the bundle's
    // "brivel-intermediate-publickey.der" when that key loads.
    static BrvHostTrustTable defaults(const QString& resourceFolder = bundleResourceFolder());

    // A later entry for a host replaces the earlier one.
    void setEvaluator(const QString& host, Evaluator evaluator);
    // The evaluator of a host (exact text, as the URL names it); none for a host that is not allowed.
    std::optional<Evaluator> evaluator(const QString& host) const;
    QStringList hosts() const { return m_evaluators.keys(); }

    // The public key in resource "<name>.der" of the folder (an RSA public key, in SubjectPublicKeyInfo
    // or PKCS#1 DER form), or none with one diagnostic line.
    static std::optional<QSslKey> loadPublicKey(const QString& name, const QString& resourceFolder = bundleResourceFolder());
    // Where the application's resources are installed: beside its bundle-information file.
    static QString bundleResourceFolder();

private:
    QMap<QString, Evaluator> m_evaluators;
};
