/*
 * Pins down how each listed text enumeration maps to its wire text. For five enumerations the test
 * fixes the exact texts in `allCases()` order and checks that each parses back, that a lowercased
 * text does not parse, that each value survives a JSON encode and decode, and that unknown or
 * non-string JSON throws. A few single cases are checked by name and hash. A typed suite then runs
 * the shared `expectEveryCaseRoundTrips` check over a longer list of text enumerations, one
 * instantiation per type.
 */
#include "BrivelAPI/Common/BrvFeaturePermissionType.h"
#include "BrivelAPI/Common/BrvFilterType.h"
#include "BrivelAPI/Common/BrvNetworkMagicLinkListMode.h"
#include "BrivelAPI/Common/BrvOrderByType.h"
#include "BrivelAPI/Common/UserNotificationType.h"
#include "BrivelAPI/Websocket/WebSocketModelMessageType.h"
#include "BrivelAPI/api/BrivelCloudTermsAPI/BrvBrivelCloudTermsAction.h"
#include "BrivelAPI/api/CasesAPI/BrvCaseQuestionType.h"
#include "BrivelAPI/api/CasesAPI/BrvCaseReferenceType.h"
#include "BrivelAPI/api/CasesAPI/BrvCaseReviewStatus.h"
#include "BrivelAPI/api/CasesAPI/BrvCaseUserStatus.h"
#include "BrivelAPI/api/DicomWeb/BrvDicomTag.h"
#include "BrivelAPI/api/DicomWeb/BrvMimeType.h"
#include "BrivelAPI/api/MagicLinkAPI/BrvChatMessageGroupSorting.h"
#include "BrivelAPI/api/MessagingAPI/FileExtension.h"
#include "BrivelAPI/api/MessagingAPI/FileType.h"
#include "BrivelAPI/api/UserAPI/BrvFeatureType.h"
#include "BrivelAPI/api/UserAPI/BrvUserStatus.h"

#include "KorUtils/PropertyWrappers/JsonCoding.h"
#include "tests/support/EveryCaseRoundTrips.h"

#include <gtest/gtest.h>

namespace {

// The texts must be given in `allCases()` order. The size is asserted first so the loop can index
// both lists safely. Every text listed below starts with an uppercase letter, so its lowercased
// form always differs, and the `nullopt` check shows parsing is case-sensitive.
template <typename Enum>
void expectRawTexts(const QStringList& texts)
{
    const QList<Enum> cases = Enum::allCases();
    ASSERT_EQ(cases.size(), texts.size());
    for (qsizetype index = 0; index < texts.size(); ++index) {
        SCOPED_TRACE(texts[index].toStdString());
        EXPECT_EQ(cases[index].rawValue(), texts[index]);
        EXPECT_EQ(Enum::fromRawValue(texts[index]), cases[index]);
        EXPECT_EQ(Enum::fromRawValue(texts[index].toLower()), std::nullopt);
        EXPECT_EQ(JsonCoding::decode<Enum>(JsonCoding::encode(cases[index])), cases[index]);
    }
    // Both an unknown string and a value that is not a string must throw, not fall back to some
    // case.
    EXPECT_THROW(Enum::fromJson(QJsonValue(QStringLiteral("Unknown"))), JsonDecodingError);
    EXPECT_THROW(Enum::fromJson(QJsonValue(0)), JsonDecodingError);
}

} // namespace

// The expected lists are not sorted (`LessThanOrEqual` comes second), so they pin the exact
// declared order.
TEST(BrvTextEnumsTest, EachEnumerationKeepsItsRawTextsInOrder)
{
    expectRawTexts<BrvFilterType>({QStringLiteral("Contains"), QStringLiteral("LessThanOrEqual"), QStringLiteral("Equal"),
                                   QStringLiteral("GreaterThan"), QStringLiteral("GreaterThanOrEqual"),
                                   QStringLiteral("NotEqual"), QStringLiteral("LessThan")});
    expectRawTexts<BrvOrderByType>({QStringLiteral("ASC"), QStringLiteral("DESC")});
    expectRawTexts<BrvNetworkMagicLinkListMode>({QStringLiteral("Sent"), QStringLiteral("Received"), QStringLiteral("Both")});
    expectRawTexts<UserNotificationType>({QStringLiteral("BrivelLinkNew"), QStringLiteral("BrivelLinkDeleted"),
                                          QStringLiteral("LowStorage"), QStringLiteral("ChatMessageNew")});
    expectRawTexts<BrvFeaturePermissionType>({QStringLiteral("Update"), QStringLiteral("Read"), QStringLiteral("Create"),
                                              QStringLiteral("Delete")});
}

TEST(BrvTextEnumsTest, CasesAreNamedAsTheServiceSpellsThem)
{
    // The case name is spelled differently from its text; only the raw text, "LessThanOrEqual", is
    // checked.
    EXPECT_EQ(BrvFilterType(BrvFilterType::lessThanOrEqul).rawValue(), QStringLiteral("LessThanOrEqual"));
    // A lowercase first letter is rejected even where the rest matches.
    EXPECT_EQ(UserNotificationType::fromRawValue(QStringLiteral("lowStorage")), std::nullopt);
    EXPECT_EQ(UserNotificationType::fromRawValue(QStringLiteral("LowStorage")), UserNotificationType::lowStorage);
    EXPECT_EQ(BrvFeaturePermissionType::fromRawValue(QStringLiteral("Read")), BrvFeaturePermissionType::read);
    // Index 1 agrees with the order fixed for this type in the test above.
    EXPECT_EQ(BrvFeaturePermissionType::allCases().at(1), BrvFeaturePermissionType::read);
    // Hashing a value gives the same result as hashing its raw text, "DESC".
    EXPECT_EQ(qHash(BrvOrderByType(BrvOrderByType::descending)), qHash(QStringLiteral("DESC")));
}

// An empty fixture; it exists only to carry the type parameter.
template <typename Enum>
class BrvTextEnumCasesTest : public ::testing::Test {};

using BrvTextEnums = ::testing::Types<BrvFeaturePermissionType, BrvFilterType, BrvNetworkMagicLinkListMode,
                                      BrvOrderByType, UserNotificationType, WebSocketModelMessageType,
                                      BrvBrivelCloudTermsAction, BrvCaseQuestionType, BrvCaseReferenceType,
                                      BrvCaseReviewStatus, BrvCaseUserStatus, BrvDicomTag, BrvMimeType,
                                      BrvChatMessageGroupSorting, FileExtension, FileType, BrvFeatureType, BrvUserStatus>;
TYPED_TEST_SUITE(BrvTextEnumCasesTest, BrvTextEnums);

TYPED_TEST(BrvTextEnumCasesTest, EveryCaseRoundTripsThroughItsOwnText)
{
    // Runs the shared round-trip check once for each type in `BrvTextEnums`.
    expectEveryCaseRoundTrips<TypeParam>();
}
