/*
 * Tests the table of hosts the client will talk to, and the loading of a pinned public key from a
 * resource folder. The fixture hands each test an empty temporary folder as its resources, along
 * with the shared test certificate authority and its loopback server identity. Tests write DER
 * files into that folder, build tables or keys from it, and capture the log to check the single
 * line written when loading fails. The last test drives PublicKeysTrustEvaluator directly against
 * the loopback server's chain.
 */
#include "BrivelAPI/Common/BrvErrors.h"
#include "BrivelAPI/Common/BrvHostTrustTable.h"

#include "tests/support/CapturedOutput.h"
#include "tests/support/TestCertificateAuthority.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// ASSERT inside a void helper returns only from this helper. The calling test carries on, and then
// fails on the missing file.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

class BrvHostTrustTableTest : public ::testing::Test {
protected:
    QString resources() const { return m_resources.path(); }

    TestCertificateAuthority* const authority = &TestCertificateAuthority::shared();
    const TestCertificateAuthority::Identity& server = TestCertificateAuthority::loopbackServer();
    // Each test gets a new, empty folder that is removed with the fixture, so a key written in one
    // test never reaches another.
    QTemporaryDir m_resources;
};

} // namespace

TEST_F(BrvHostTrustTableTest, TheProductTableAllowsElevenHostsAndPinsTheStagingHostOnlyWithItsKey)
{
    // Captures what defaults logs when the staging key file is absent.
    CapturedOutput output;
    const BrvHostTrustTable withoutKey = BrvHostTrustTable::defaults(resources());
    EXPECT_EQ(withoutKey.hosts().size(), 11);
    // Every named host, and every address in the two lists, must have an evaluator. Without the
    // key file, none of them is pinned.
    for (const QString& host : QStringList{BrvHostTrustTable::loopbackName, BrvHostTrustTable::loopbackAddress,
                                           BrvHostTrustTable::productionHost, BrvHostTrustTable::stagingHost,
                                           BrvHostTrustTable::contentDeliveryHost}
                                   + BrvHostTrustTable::publicAddresses + BrvHostTrustTable::localNetworkAddresses) {
        SCOPED_TRACE(host.toStdString());
        ASSERT_TRUE(withoutKey.evaluator(host));
        EXPECT_FALSE(withoutKey.evaluator(host)->pinnedKeys);
    }
    EXPECT_FALSE(withoutKey.evaluator(QStringLiteral("cloud.brivel.invalid")));
    EXPECT_FALSE(withoutKey.evaluator(BrvHostTrustTable::stagingHost.toUpper()));   // hosts are exact texts
    // The missing key is logged once per table, not once per host.
    ASSERT_EQ(output.lines().size(), 1);
    EXPECT_TRUE(output.lines().first().endsWith(QStringLiteral("Failed to load public key data from bundle")));

    // This is the file name defaults looks for. Writing the server's public key there makes it the
    // staging host's pin.
    writeFile(resources() + QStringLiteral("/brivel-intermediate-publickey.der"), authority->publicKeyDer(server));
    const BrvHostTrustTable withKey = BrvHostTrustTable::defaults(resources());
    EXPECT_EQ(withKey.hosts().size(), 11);
    const std::optional<BrvHostTrustTable::Evaluator> staging = withKey.evaluator(BrvHostTrustTable::stagingHost);
    ASSERT_TRUE(staging && staging->pinnedKeys);
    EXPECT_EQ(staging->pinnedKeys->publicKeys, QList<QSslKey>{server.certificate.publicKey()});
    // Only staging is pinned; production stays unpinned even when the key file exists.
    EXPECT_FALSE(withKey.evaluator(BrvHostTrustTable::productionHost)->pinnedKeys);
}

TEST_F(BrvHostTrustTableTest, APublicKeyLoadsFromEitherDerFormAndNothingElse)
{
    // Each row gives the bytes to write as pin.der (nullopt writes no file), whether loading must
    // succeed, and a text the one logged line must contain. A certificate's DER is refused because
    // it is not a bare key.
    const struct {
        const char* name;
        std::optional<QByteArray> bytes;
        bool loads;
        QString line;
    } cases[] = {
        {"SubjectPublicKeyInfo", authority->publicKeyDer(server), true, {}},
        {"PKCS#1", authority->publicKeyDer(server, true), true, {}},
        {"no resource", std::nullopt, false, QStringLiteral("Failed to load public key data from bundle")},
        {"not a key", QByteArray("certainly not DER"), false, QStringLiteral("Error creating public key: ")},
        {"a certificate", server.certificate.toDer(), false, QStringLiteral("Error creating public key: ")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh folder per row, so a file written for an earlier row cannot be loaded by a later
        // one.
        QTemporaryDir folder;
        if (c.bytes)
            writeFile(folder.filePath(QStringLiteral("pin.der")), *c.bytes);
        CapturedOutput output;
        // The name is passed without its extension, and the key is read from pin.der in the
        // folder.
        const std::optional<QSslKey> key = BrvHostTrustTable::loadPublicKey(QStringLiteral("pin"), folder.path());
        EXPECT_EQ(key.has_value(), c.loads);
        if (key) {
            EXPECT_EQ(*key, server.certificate.publicKey());
            EXPECT_TRUE(output.lines().isEmpty());
        } else {
            ASSERT_EQ(output.lines().size(), 1);
            EXPECT_TRUE(output.lines().first().contains(c.line)) << output.text().toStdString();
        }
    }
}

TEST_F(BrvHostTrustTableTest, APinnedKeyPassesAChainThatCarriesIt)
{
    // One evaluator pins the server's own key, the other the authority's key; the full chain
    // carries both.
    const PublicKeysTrustEvaluator serverPinned({server.certificate.publicKey()});
    const PublicKeysTrustEvaluator authorityPinned({authority->caCertificate().publicKey()});
    EXPECT_NO_THROW(serverPinned.evaluate(server.chain, QStringLiteral("localhost")));
    EXPECT_NO_THROW(authorityPinned.evaluate(server.chain, QStringLiteral("localhost")));
    // A chain holding only the server's certificate lacks the authority's key, so that pin refuses
    // it.
    EXPECT_THROW(authorityPinned.evaluate({server.certificate}, QStringLiteral("localhost")), BrvHttpClientError);
    try {
        // With no keys at all, every chain is refused with serverTrustFailed, and the underlying
        // text names the cause.
        PublicKeysTrustEvaluator({}).evaluate(server.chain, QStringLiteral("localhost"));
        FAIL() << "accepted";
    } catch (const BrvHttpClientError& error) {
        EXPECT_EQ(error.kind(), BrvHttpClientError::Kind::serverTrustFailed);
        EXPECT_TRUE(error.underlying().contains(QStringLiteral("No public keys")));
    }
}
