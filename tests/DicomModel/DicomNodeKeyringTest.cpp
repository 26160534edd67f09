/*
 * Checks that WADO passwords live in a system keyring under each node's id, apart from the node's
 * JSON and dictionary forms. withWadoPassword puts the password back into a node that was read
 * from either form. The fixture opens the keyring session once for the suite, inside a temporary
 * home, and closes it after the last test.
 */
#include "DicomModel/DicomNode.h"
#include "DicomModel/DicomNodeKeyring.h"

#include "tests/support/SecretServiceSession.h"
#include "tests/support/TestHome.h"

#include <gtest/gtest.h>

namespace {

// One private keyring daemon for the whole test program.
class DicomNodeKeyringTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        home = new TestHome;
        keyring = new SecretServiceSession(home->filePath(QStringLiteral("keyring")));
    }
    static void TearDownTestSuite()
    {
        // Deleted in reverse order of creation, so the keyring session ends before the home that
        // holds its file.
        delete keyring;
        delete home;
    }
    static inline TestHome* home = nullptr;
    static inline SecretServiceSession* keyring = nullptr;
};

} // namespace

TEST_F(DicomNodeKeyringTest, EachNodesPasswordIsKeptUnderItsIdAndCanBeRemoved)
{
    DicomNode first, second;
    first.wadoSettings.password = QStringLiteral("first secret");
    second.wadoSettings.password = QStringLiteral("second secret");
    DicomNodeKeyring::storeWadoPassword(first);
    DicomNodeKeyring::storeWadoPassword(second);

    // The JSON round trip drops the password; only the keyring lookup by id brings it back.
    DicomNode stored = DicomNode::fromJson(first.toJson());
    EXPECT_EQ(stored.wadoSettings.password, std::nullopt);
    EXPECT_EQ(DicomNodeKeyring::withWadoPassword(stored).wadoSettings.password, QStringLiteral("first secret"));
    // Reads the keyring directly to show that the entry is keyed by a node attribute holding the
    // id, with the password as its raw bytes.
    EXPECT_EQ(keyring->lookup({{QStringLiteral("node"), second.id()}}), QByteArray("second secret"));

    // Clearing one node's password leaves the other node's entry untouched.
    DicomNodeKeyring::setWadoPassword(first.id(), std::nullopt);
    EXPECT_EQ(DicomNodeKeyring::wadoPassword(first.id()), std::nullopt);
    EXPECT_EQ(DicomNodeKeyring::wadoPassword(second.id()), QStringLiteral("second secret"));

    DicomNode anonymous;
    anonymous.uniqueId = std::nullopt;
    // A node with no uniqueId has no key to store under, so storing throws.
    EXPECT_THROW(DicomNodeKeyring::storeWadoPassword(anonymous), DicomModelKeyringError);
}

TEST_F(DicomNodeKeyringTest, ANodeReadBackFromItsDictionaryFindsItsPasswordWhichTheDictionaryNeverHolds)
{
    DicomNode node;
    node.aetitle = QStringLiteral("PACS");
    node.name = QStringLiteral("Main PACS");
    node.address = QStringLiteral("10.0.0.5");
    node.port = QStringLiteral("104");
    node.retrieveMode = RetrieveModeType::wado;
    node.wadoSettings.url = QStringLiteral("https://pacs.example/wado");
    node.wadoSettings.username = QStringLiteral("reader");
    node.wadoSettings.password = QStringLiteral("wado secret");
    DicomNodeKeyring::storeWadoPassword(node);

    const QVariantMap dictionary = *node.toDictionary();
    for (const QVariant& value : dictionary)
        EXPECT_FALSE(value.toString().contains(QStringLiteral("wado secret")));
    const DicomNode reloaded = DicomNode::fromDictionary(dictionary);
    EXPECT_EQ(reloaded.wadoSettings.password, std::nullopt);
    EXPECT_EQ(DicomNodeKeyring::withWadoPassword(reloaded).wadoSettings.password, QStringLiteral("wado secret"));
    // A second dictionary round trip followed by the keyring lookup yields an equal node.
    EXPECT_EQ(DicomNodeKeyring::withWadoPassword(DicomNode::fromDictionary(*reloaded.toDictionary())),
              DicomNodeKeyring::withWadoPassword(reloaded));
}
