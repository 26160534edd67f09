/*
 * Builds a certificate authority and its certificates by running the openssl command line in the
 * authority's folder, where each identity's files share its name: name.key, name.csr, name.pem and
 * name.ext. load then reads certificate and key back into Qt types and fixes the chain order.
 * shared() and loopbackServer() hold function-local statics, so each is built once per process on
 * first call, the server from the shared authority. Any openssl or file failure aborts the test
 * process through qFatal instead of returning a result.
 */
#include "tests/support/TestCertificateAuthority.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

namespace {

// Aborts rather than returning an empty array, so load never parses a missing file.
QByteArray readFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("TestCertificateAuthority: cannot read %s", qPrintable(path));
    return file.readAll();
}

} // namespace

TestCertificateAuthority& TestCertificateAuthority::shared()
{
    // The folder is declared before the authority, so it is made first and, as statics are
    // destroyed in reverse order, removed only after the authority.
    static QTemporaryDir folder;
    // A stored key file is copied instead of generating a new RSA key.
    static TestCertificateAuthority authority(folder.filePath(QStringLiteral("ca")), QStringLiteral("Brivel Test CA"),
                                              QStringLiteral(TEST_KEYS_FOLDER "/authority.key"));
    return authority;
}

const TestCertificateAuthority::Identity& TestCertificateAuthority::loopbackServer()
{
    // Issued once, on the first call, thread-safely as any function-local static.
    static const Identity server = shared().issue(QStringLiteral("loopback"), {QStringLiteral("localhost")},
                                                  {QStringLiteral("127.0.0.1")},
                                                  QStringLiteral(TEST_KEYS_FOLDER "/loopback.key"));
    return server;
}

TestCertificateAuthority::TestCertificateAuthority(QString folder, const QString& commonName, const QString& keyFile)
    : m_folder(std::move(folder))
{
    QDir().mkpath(m_folder);
    // req -x509 self-signs the authority in one step, valid two days; CA:TRUE and keyCertSign let
    // it sign the server certificates issued below.
    openssl(QStringList{QStringLiteral("req"), QStringLiteral("-x509")} + keyArguments(QStringLiteral("ca"), keyFile)
            + QStringList{QStringLiteral("-out"), path(QStringLiteral("ca.pem")), QStringLiteral("-days"),
                          QStringLiteral("2"), QStringLiteral("-subj"), QStringLiteral("/CN=") + commonName,
                          QStringLiteral("-addext"), QStringLiteral("basicConstraints=critical,CA:TRUE"),
                          QStringLiteral("-addext"), QStringLiteral("keyUsage=critical,keyCertSign,cRLSign")});
    // The authority's chain is its own certificate alone.
    m_ca = load(QStringLiteral("ca"), {});
}

TestCertificateAuthority::Identity TestCertificateAuthority::issue(const QString& name, const QStringList& dnsNames,
                                                                   const QStringList& ipAddresses, const QString& keyFile)
{
    // First a request for name.csr with the identity's key, then the authority signs it;
    // -CAcreateserial makes the serial file on the first issue, and -extfile takes the unnamed
    // section of the extensions file.
    openssl(QStringList{QStringLiteral("req")} + keyArguments(name, keyFile)
            + QStringList{QStringLiteral("-out"), path(name + QStringLiteral(".csr")), QStringLiteral("-subj"),
                          QStringLiteral("/CN=") + name});
    openssl({QStringLiteral("x509"), QStringLiteral("-req"), QStringLiteral("-in"), path(name + QStringLiteral(".csr")),
             QStringLiteral("-CA"), path(QStringLiteral("ca.pem")), QStringLiteral("-CAkey"), path(QStringLiteral("ca.key")),
             QStringLiteral("-CAcreateserial"), QStringLiteral("-out"), path(name + QStringLiteral(".pem")),
             QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-extfile"),
             writeExtensions(name, dnsNames, ipAddresses)});
    // The chain becomes the server certificate followed by the authority's.
    return load(name, {m_ca.certificate});
}

TestCertificateAuthority::Identity TestCertificateAuthority::selfSigned(const QString& name, const QStringList& dnsNames,
                                                                        const QStringList& ipAddresses)
{
    // A single req -x509 with a fresh key; -config reads the same extensions file and -extensions
    // server picks its [server] section.
    openssl({QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("rsa:2048"),
             QStringLiteral("-nodes"), QStringLiteral("-keyout"), path(name + QStringLiteral(".key")), QStringLiteral("-out"),
             path(name + QStringLiteral(".pem")), QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-subj"),
             QStringLiteral("/CN=") + name, QStringLiteral("-extensions"), QStringLiteral("server"), QStringLiteral("-config"),
             writeExtensions(name, dnsNames, ipAddresses)});
    return load(name, {});
}

// pkey -pubout gives SubjectPublicKeyInfo; with pkcs1, rsa -RSAPublicKey_out gives the bare RSA
// key. No -out is given, so the DER arrives on standard output.
QByteArray TestCertificateAuthority::publicKeyDer(const Identity& identity, bool pkcs1) const
{
    QStringList arguments{QStringLiteral("pkey"), QStringLiteral("-in"), identity.keyPath, QStringLiteral("-pubout"),
                          QStringLiteral("-outform"), QStringLiteral("DER")};
    if (pkcs1)
        arguments = {QStringLiteral("rsa"), QStringLiteral("-in"), identity.keyPath, QStringLiteral("-RSAPublicKey_out"),
                     QStringLiteral("-outform"), QStringLiteral("DER")};
    return openssl(arguments);
}

QString TestCertificateAuthority::path(const QString& name) const
{
    return QDir(m_folder).filePath(name);
}

// The identity's key goes to <name>.key: a copy of the key file, or a new key.
QStringList TestCertificateAuthority::keyArguments(const QString& name, const QString& keyFile) const
{
    const QString keyPath = path(name + QStringLiteral(".key"));
    if (keyFile.isEmpty())
        return {QStringLiteral("-newkey"), QStringLiteral("rsa:2048"), QStringLiteral("-nodes"), QStringLiteral("-keyout"),
                keyPath};
    // QFile::copy does not overwrite, so issuing the same name twice with a key file aborts.
    if (!QFile::copy(keyFile, keyPath))
        qFatal("TestCertificateAuthority: cannot copy the key %s", qPrintable(keyFile));
    return {QStringLiteral("-new"), QStringLiteral("-key"), keyPath};
}

QByteArray TestCertificateAuthority::openssl(const QStringList& arguments) const
{
    QProcess process;
    process.start(QStringLiteral("openssl"), arguments);
    // A run counts as failed on a 60 s timeout, a crash or a nonzero exit.
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        qFatal("TestCertificateAuthority: openssl %s failed: %s", qPrintable(arguments.join(QLatin1Char(' '))),
               process.readAllStandardError().constData());
    return process.readAllStandardOutput();
}

TestCertificateAuthority::Identity TestCertificateAuthority::load(const QString& name, QList<QSslCertificate> issuers) const
{
    Identity identity;
    identity.certificatePath = path(name + QStringLiteral(".pem"));
    identity.keyPath = path(name + QStringLiteral(".key"));
    identity.certificate = QSslCertificate(readFile(identity.certificatePath), QSsl::Pem);
    // The key is read as an RSA PEM private key, so keys of other types do not load.
    identity.privateKey = QSslKey(readFile(identity.keyPath), QSsl::Rsa, QSsl::Pem, QSsl::PrivateKey);
    if (identity.certificate.isNull() || identity.privateKey.isNull())
        qFatal("TestCertificateAuthority: %s did not load", qPrintable(name));
    identity.chain = QList<QSslCertificate>{identity.certificate} + issuers;
    return identity;
}

QString TestCertificateAuthority::writeExtensions(const QString& name, const QStringList& dnsNames,
                                                  const QStringList& ipAddresses) const
{
    QStringList alternativeNames;
    for (const QString& dns : dnsNames)
        alternativeNames << QStringLiteral("DNS:") + dns;
    for (const QString& ip : ipAddresses)
        alternativeNames << QStringLiteral("IP:") + ip;
    const QString extensions = QStringLiteral("basicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\nsubjectAltName=")
                             + alternativeNames.join(QLatin1Char(',')) + QLatin1Char('\n');
    // One file that serves as -extfile (its unnamed first section) and as -config (section [server]).
    const QString text = extensions + QStringLiteral("[req]\ndistinguished_name=dn\n[dn]\n[server]\n") + extensions;
    const QString file = path(name + QStringLiteral(".ext"));
    QFile out(file);
    // Only a write error is checked, not the count of bytes written.
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(text.toUtf8()) < 0)
        qFatal("TestCertificateAuthority: cannot write %s", qPrintable(file));
    return file;
}
