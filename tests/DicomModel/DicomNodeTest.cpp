/*
 * Checks DicomNode in three areas: the identity and defaults of a new node, and its two stored
 * forms. fromDictionary reads the dictionary form leniently, falling back to defaults or fresh
 * values for missing or mistyped entries. The JSON form is stricter and throws when a required key
 * is missing. Neither form carries the WADO password.
 */
#include <QJsonDocument>
#include "DicomModel/DicomNode.h"

#include <gtest/gtest.h>

namespace {

// A node with its four text fields filled, enough for toDictionary to produce a form; without a
// name it gives none.
DicomNode complete()
{
    DicomNode node;
    node.aetitle = QStringLiteral("PACS");
    node.name = QStringLiteral("Main PACS");
    node.address = QStringLiteral("10.0.0.5");
    node.port = QStringLiteral("104");
    return node;
}

} // namespace

TEST(DicomNodeTest, NewNodesHaveTheirOwnIdentityAndDefaults)
{
    const DicomNode first, second;
    EXPECT_NE(first.uniqueId, second.uniqueId);
    // id() is the uniqueId as 36-character upper-case text.
    EXPECT_EQ(first.id().size(), 36);
    EXPECT_EQ(first.id(), first.id().toUpper());
    EXPECT_TRUE(first.isDicomNode);
    EXPECT_EQ(first.retrieveMode, RetrieveModeType::cget);
    EXPECT_EQ(first.transferSyntax, TransferSyntax::EXS_LittleEndianExplicit);
    EXPECT_EQ(first.isQueryable, std::nullopt);
    EXPECT_EQ(first.tlsSettings, TlsSettings{});
    // The port is kept as text, and a negative number is written as it is.
    EXPECT_EQ(DicomNode::withPort(-1).port, QStringLiteral("-1"));

    DicomNode node;
    node.address = QStringLiteral("host");
    node.aetitle = QStringLiteral("AE");
    // With address host and AE title AE, the certificate id is the prefix followed by host..AE.
    EXPECT_EQ(node.tlsCertificateID(), DicomNode::tlsCertificatePrefix() + QStringLiteral("host..AE"));
    EXPECT_TRUE(DicomNode::tlsCertificatePrefix().endsWith(QLatin1Char('.')));
}

TEST(DicomNodeTest, TheDictionaryForm)
{
    DicomNode unnamed = complete();
    unnamed.name = std::nullopt;
    EXPECT_EQ(unnamed.toDictionary(), std::nullopt);

    const DicomNode written = complete();
    const QVariantMap plain = *written.toDictionary();
    EXPECT_EQ(plain.size(), 20);   // the WADO password is never written
    EXPECT_FALSE(plain.contains(QStringLiteral("WADOPassword")));
    DicomNode flagged = complete();
    flagged.isQueryable = false;
    flagged.icon = QStringLiteral("server");
    // isQueryable and icon are written only when set, giving 22 entries instead of 20; false is
    // written as the text 0.
    EXPECT_EQ(flagged.toDictionary()->size(), 22);
    EXPECT_EQ(flagged.toDictionary()->value(QStringLiteral("isQueryable")), QStringLiteral("0"));

    const DicomNode readBack = DicomNode::fromDictionary(plain);
    EXPECT_EQ(readBack.uniqueId, written.uniqueId);
    EXPECT_EQ(readBack.id(), plain.value(QStringLiteral("uniqueId")));
    // A missing, unparseable or non-text uniqueId does not fail: each read draws a new, non-null
    // id.
    for (const QVariant& id : {QVariant(), QVariant(QStringLiteral("not an id")), QVariant(42)}) {
        QVariantMap older = plain;
        older.insert(QStringLiteral("uniqueId"), id);
        const DicomNode drawn = DicomNode::fromDictionary(older);
        EXPECT_TRUE(drawn.uniqueId && !drawn.uniqueId->isNull());
        EXPECT_NE(drawn.uniqueId, written.uniqueId);
    }
    // An absent isQueryable entry reads back as true.
    EXPECT_EQ(readBack.isQueryable, true);
    EXPECT_EQ(readBack.aetitle, QStringLiteral("PACS"));
    // A port given as a number rather than as text is not read.
    EXPECT_EQ(DicomNode::fromDictionary({{QStringLiteral("Port"), 104}}).port, std::nullopt);

    // isDicomNode, the WADO syntax and https come back as they were, in every retrieve mode.
    DicomNode other = complete();
    other.isDicomNode = false;
    other.wadoSettings.https = true;
    other.wadoSettings.retrieveSyntax = SupportedWadoTransferSyntaxType::jpegLossless;
    other.wadoSettings.url = QStringLiteral("wado-rs");
    const DicomNode otherBack = DicomNode::fromDictionary(*other.toDictionary());
    EXPECT_FALSE(otherBack.isDicomNode);
    EXPECT_TRUE(otherBack.wadoSettings.https);
    EXPECT_EQ(otherBack.wadoSettings.retrieveSyntax, SupportedWadoTransferSyntaxType::jpegLossless);
    EXPECT_EQ(otherBack.wadoSettings.url, std::nullopt);   // the address is read for WADO retrieval only
    // The text yes reads as true, while a missing entry reads as false.
    EXPECT_TRUE(DicomNode::fromDictionary({{QStringLiteral("isDicomNode"), QStringLiteral("yes")}}).isDicomNode);
    EXPECT_FALSE(DicomNode::fromDictionary({}).isDicomNode);

    DicomNode wado = complete();
    wado.retrieveMode = RetrieveModeType::wado;
    // Although no url was ever set, a WADO-mode node reads back the url wado.
    EXPECT_EQ(DicomNode::fromDictionary(*wado.toDictionary()).wadoSettings.url, QStringLiteral("wado"));

    // Out-of-range values fall back to defaults. Transfer syntaxes -1 and 41 are the ends of the
    // valid range, and 42 gives explicit little endian. Retrieve mode 3 gives cget, and only the
    // integer 1 turns WADO https on.
    const struct { const char* name; QVariantMap entries; TransferSyntax syntax; RetrieveModeType mode; bool https; } cases[] = {
        {"unknown syntax", {{QStringLiteral("transferSyntax"), -1}}, TransferSyntax::EXS_Unknown, RetrieveModeType::cget, false},
        {"last syntax", {{QStringLiteral("transferSyntax"), 41}}, TransferSyntax::EXS_PrivateGE_LEI_WithBigEndianPixelData,
         RetrieveModeType::cget, false},
        {"no syntax 42", {{QStringLiteral("transferSyntax"), 42}}, TransferSyntax::EXS_LittleEndianExplicit,
         RetrieveModeType::cget, false},
        {"mode 3", {{QStringLiteral("retrieveMode"), 3}}, TransferSyntax::EXS_LittleEndianExplicit, RetrieveModeType::cget,
         false},
        {"https 1", {{QStringLiteral("WADOhttps"), 1}}, TransferSyntax::EXS_LittleEndianExplicit, RetrieveModeType::cget, true},
        {"https 2", {{QStringLiteral("WADOhttps"), 2}}, TransferSyntax::EXS_LittleEndianExplicit, RetrieveModeType::cget, false},
        {"https as text", {{QStringLiteral("WADOhttps"), QStringLiteral("1")}}, TransferSyntax::EXS_LittleEndianExplicit,
         RetrieveModeType::cget, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const DicomNode node = DicomNode::fromDictionary(c.entries);
        EXPECT_EQ(node.transferSyntax, c.syntax);
        EXPECT_EQ(node.retrieveMode, c.mode);
        EXPECT_EQ(node.wadoSettings.https, c.https);
    }

    DicomNode noTls = complete();
    noTls.tlsSettings = std::nullopt;
    // A node without TLS settings writes profile 0 and reads back as settings with everything off,
    // rather than as none.
    EXPECT_EQ(noTls.toDictionary()->value(QStringLiteral("TLSSecurityProfile")), 0);
    EXPECT_EQ(DicomNode::fromDictionary(*noTls.toDictionary()).tlsSettings,
              (TlsSettings{false, TLSSecurityProfile::profile0, false, false}));
}

TEST(DicomNodeTest, TheJsonForm)
{
    DicomNode node = complete();
    node.isQueryable = true;
    node.wadoSettings.password = QStringLiteral("s3cret");
    const QJsonObject json = node.toJson();
    // Searches the whole serialized JSON text, so the password cannot hide under any key.
    EXPECT_FALSE(QJsonDocument(json).toJson().contains("s3cret"));
    DicomNode expected = node;
    expected.wadoSettings.password = std::nullopt;
    EXPECT_EQ(DicomNode::fromJson(json), expected);

    QJsonObject bare = json;
    bare.remove(QStringLiteral("uniqueId"));
    bare.remove(QStringLiteral("tlsSettings"));
    bare.remove(QStringLiteral("port"));
    const DicomNode read = DicomNode::fromJson(bare);
    // Unlike the dictionary form, JSON without uniqueId gives no id instead of drawing a new one;
    // tlsSettings and port are optional.
    EXPECT_EQ(read.id(), QString());
    EXPECT_EQ(read.tlsSettings, std::nullopt);
    EXPECT_EQ(read.port, std::nullopt);

    QJsonObject noFlag = json;
    noFlag.remove(QStringLiteral("isDicomNode"));
    // isDicomNode is required in JSON.
    EXPECT_THROW(DicomNode::fromJson(noFlag), DicomModelDecodingError);
    DicomNode withIcon = node;
    withIcon.icon = QStringLiteral("x");
    // The icon takes part in equality.
    EXPECT_NE(withIcon, node);
}
