#pragma once

#include <QByteArray>
#include <QList>
#include <QSslCertificate>
#include <QSslKey>
#include <QString>
#include <QStringList>

// A certificate authority made at test time with openssl in a folder of the test, and the server
// certificates it issues. Trusted only where a test adds caCertificate() to a session.
class TestCertificateAuthority {
public:
    struct Identity {
        QString certificatePath;
        QString keyPath;
        QSslCertificate certificate;
        QSslKey privateKey;
        QList<QSslCertificate> chain;   // what the server sends: the certificate, then its issuers
    };

    // One authority for the whole test process, in a temporary folder of its own, and the certificate
    // it issued for this computer ("localhost" and 127.0.0.1). Their keys are made once a build: a new
    // RSA key takes a third of a second, and every test process of the cloud client needs both.
    static TestCertificateAuthority& shared();
    static const Identity& loopbackServer();

    // Aborts the test when openssl fails: a test without its certificates is broken, not failed. Without
    // a key file, a new key is made.
    explicit TestCertificateAuthority(QString folder, const QString& commonName = QStringLiteral("Brivel Test CA"),
                                      const QString& keyFile = {});

    QSslCertificate caCertificate() const { return m_ca.certificate; }
    const Identity& ca() const { return m_ca; }

    // A server certificate for the names (DNS names and IP addresses), signed by this authority.
    Identity issue(const QString& name, const QStringList& dnsNames = {QStringLiteral("localhost")},
                   const QStringList& ipAddresses = {QStringLiteral("127.0.0.1")}, const QString& keyFile = {});
    // A self-signed server certificate that no authority vouches for.
    Identity selfSigned(const QString& name, const QStringList& dnsNames = {QStringLiteral("localhost")},
                        const QStringList& ipAddresses = {QStringLiteral("127.0.0.1")});

    // The public key of an identity as DER: SubjectPublicKeyInfo, or PKCS#1 RSAPublicKey.
    QByteArray publicKeyDer(const Identity& identity, bool pkcs1 = false) const;

private:
    QString path(const QString& name) const;
    QStringList keyArguments(const QString& name, const QString& keyFile) const;
    QByteArray openssl(const QStringList& arguments) const;
    Identity load(const QString& name, QList<QSslCertificate> issuers) const;
    QString writeExtensions(const QString& name, const QStringList& dnsNames, const QStringList& ipAddresses) const;

    QString m_folder;
    Identity m_ca;
};
