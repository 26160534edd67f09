/*
 * Decoding and encoding tests for chat messages and their file entries, the FileExtension and
 * FileType kinds, message creation requests and unread counters. The helpers with and without
 * return changed copies, so table rows can be built from one base object in place and nested to
 * change several keys. Each table row states whether fromJson must succeed or throw
 * JsonDecodingError.
 */
#include "BrivelAPI/api/MessagingAPI/BrvCreateMessageRequest.h"
#include "BrivelAPI/api/MessagingAPI/BrvMessageListResponse.h"
#include "BrivelAPI/api/MessagingAPI/BrvUnreadMessageCountResponse.h"

#include "KorUtils/KorUtilsError.h"

#include "tests/support/SharingFixtures.h"

#include <QJsonArray>

#include <gtest/gtest.h>

#include <iterator>

namespace {

// A chat file with only its required keys, so its encoding can be compared with the input.
const QByteArray chatFile = R"({"extension": ".jpeg", "sizeKb": 12, "name": "a.jpeg"})";

// The object is taken by value, so the caller's object is unchanged, and calls nest to set several
// keys.
QJsonObject with(QJsonObject json, const char* key, const QJsonValue& value)
{
    json.insert(QLatin1String(key), value);
    return json;
}

QJsonObject without(QJsonObject json, const char* key)
{
    json.remove(QLatin1String(key));
    return json;
}

} // namespace

TEST(BrvMessageListResponseTest, MessagesAndTheirFilesDecodeByTheirTables)
{
    const QJsonObject message = SharingFixtures::object(SharingFixtures::chatMessage);
    const QJsonObject file = SharingFixtures::object(chatFile);
    ASSERT_FALSE(message.isEmpty());
    // Traced row by row: null text and files read as absent; group id and creator are required;
    // dates and text must be strings; an extension must be one of the known dotted lower-case
    // texts; a file needs its size and a non-null name.
    const struct {
        const char* name;
        QJsonObject json;
        bool decodes;
    } cases[] = {
        {"no text and no files", message, true},
        {"null text and null files", with(with(message, "message", QJsonValue::Null), "files", QJsonValue::Null), true},
        {"an empty file list", with(message, "files", QJsonArray()), true},
        {"no group id", without(message, "messageGroupId"), false},
        {"no creator", without(message, "createdBy"), false},
        {"a date as a number", with(message, "createdDate", 1700000000), false},
        {"text as a number", with(message, "message", 5), false},
        {"a file with only its required keys", with(message, "files", QJsonArray{file}), true},
        {"a file of an upper-case kind", with(message, "files", QJsonArray{with(file, "extension", ".JPEG")}), false},
        {"a file kind without its point", with(message, "files", QJsonArray{with(file, "extension", "jpeg")}), false},
        {"a file of another kind", with(message, "files", QJsonArray{with(file, "extension", ".gif")}), false},
        {"a file without its size", with(message, "files", QJsonArray{without(file, "sizeKb")}), false},
        {"a file without its name", with(message, "files", QJsonArray{without(file, "name")}), false},
        {"a file with a null name", with(message, "files", QJsonArray{with(file, "name", QJsonValue::Null)}), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.decodes)
            EXPECT_NO_THROW(BrvMessageListResponse::fromJson(c.json));
        else
            EXPECT_THROW(BrvMessageListResponse::fromJson(c.json), JsonDecodingError);
    }

    // The fixture message has no text and no files, so both decode as absent.
    const BrvMessageListResponse bare = BrvMessageListResponse::fromJson(message);
    EXPECT_FALSE(bare.message);
    EXPECT_FALSE(bare.files);
    // The date is kept as its text, with no conversion.
    EXPECT_EQ(bare.createdDate, QStringLiteral("2024-05-06 07:08"));
    EXPECT_EQ(bare.toJson(), message);   // the optional keys stay out

    const BrvMessageListResponse withFile = BrvMessageListResponse::fromJson(with(message, "files", QJsonArray{file}));
    ASSERT_TRUE(withFile.files);
    ASSERT_EQ(withFile.files->size(), 1);
    const BrvChatMessageFileResponse& decoded = withFile.files->first();
    // The ".jpeg" text maps to the jpeg kind.
    EXPECT_EQ(decoded.extension, FileExtension::jpeg);
    EXPECT_FALSE(decoded.chatMessageId);
    EXPECT_FALSE(decoded.fileId);
    EXPECT_EQ(decoded.toJson(), file);   // ".jpeg" written back, absent keys left out
    // An empty array decodes as a present but empty list, unlike a missing or null key.
    EXPECT_TRUE(BrvMessageListResponse::fromJson(with(message, "files", QJsonArray())).files->isEmpty());
}

TEST(FileExtensionTest, KindsAreTheirDottedLowerCaseTextsWithTheirIcons)
{
    // One row per kind: its raw text and its icon name; only pdf uses "doc.text".
    const struct {
        FileExtension kind;
        const char* raw;
        const char* icon;
    } cases[] = {
        {FileExtension::pdf, ".pdf", "doc.text"}, {FileExtension::png, ".png", "doc"},
        {FileExtension::jpg, ".jpg", "doc"},      {FileExtension::jpeg, ".jpeg", "doc"},
        {FileExtension::txt, ".txt", "doc"},      {FileExtension::dcm, ".dcm", "doc"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.raw);
        EXPECT_EQ(c.kind.rawValue(), QLatin1String(c.raw));
        EXPECT_EQ(c.kind.iconName(), QLatin1String(c.icon));
        // Decoding the raw text gives the same kind, so raw texts and kinds map both ways.
        EXPECT_EQ(FileExtension::fromRawValue(QLatin1String(c.raw)), c.kind);
        EXPECT_FALSE(FileExtension::fromRawValue(QLatin1String(c.raw + 1)));   // the case name without its point
    }
    EXPECT_EQ(FileExtension::allCases().size(), qsizetype(std::size(cases)));   // every case is in the table
}

TEST(FileTypeTest, EveryKindIsItsNameWithACapitalAsTheServiceSpellsIt)
{
    // The expected raw texts, in the order allCases must list them, spelled exactly as written
    // here.
    const QStringList raw{"DicomFile", "Metadata",  "TempFile", "UserAvatar",         "CaseDicom",     "CaseThubmnail",
                          "InstitutionLogo", "BugReport", "DicomZip", "PatientSharedStudy", "StudyBookmark", "MedicalReport"};
    ASSERT_EQ(FileType::allCases().size(), raw.size());
    for (qsizetype n = 0; n < raw.size(); ++n)
        EXPECT_EQ(FileType::allCases()[n].rawValue(), raw[n]);
    EXPECT_EQ(FileType::fromRawValue(QStringLiteral("CaseThubmnail")), FileType::caseThubmnail);
    // Only the exact text "CaseThubmnail" decodes; the other spelling and other letter cases make
    // the create request fail to decode.
    for (const char* other : {"CaseThumbnail", "caseThubmnail", "CASETHUBMNAIL"})
        EXPECT_THROW(BrvFileTypeCreateRequest::fromJson({{"fileType", other}, {"fileName", "n"}}), JsonDecodingError)
            << other;
}

TEST(BrvCreateMessageRequestTest, TheKindStartsAbsentAndAbsentKeysStayOut)
{
    // With no file kind given, the request holds none.
    BrvCreateMessageRequest request(QStringLiteral("hi"), std::nullopt);
    EXPECT_FALSE(request.fileType);
    // The absent kind is left out, so the encoding holds only the message.
    EXPECT_EQ(request.toJson(), (QJsonObject{{"message", "hi"}}));
    request.fileType = BrvFileTypeCreateRequest{FileType::medicalReport, QStringLiteral("r.pdf")};
    // Once set, the kind and file name survive a round trip.
    EXPECT_EQ(BrvCreateMessageRequest::fromJson(request.toJson()), request);
}

TEST(BrvUnreadMessageCountResponseTest, EveryCounterIsRequired)
{
    const QJsonObject counts = SharingFixtures::object(R"({"unreadMessageGroupCount": 1, "unreadMessageCount": 2,
        "chatMessageGroupUnreadMessages": [{"id": 3, "unreadMessageCount": 2}]})");
    EXPECT_EQ(BrvUnreadMessageCountResponse::fromJson(counts).unreadMessageCount, 2);
    // Removing any one of the three counters makes decoding fail.
    for (const char* key : {"unreadMessageGroupCount", "unreadMessageCount", "chatMessageGroupUnreadMessages"})
        EXPECT_THROW(BrvUnreadMessageCountResponse::fromJson(without(counts, key)), JsonDecodingError) << key;
    // Each per-group entry also needs its own unread count.
    EXPECT_THROW(BrvUnreadMessageCountResponse::fromJson(
                     with(counts, "chatMessageGroupUnreadMessages", QJsonArray{QJsonObject{{"id", 3}}})),
                 JsonDecodingError);
}
