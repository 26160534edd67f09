/*
 * Decoding tests for the magic-link record types. A Mutation applies one change to a known-good
 * JSON object, and checkMutations checks whether Record::fromJson still succeeds or throws
 * JsonDecodingError. Further checks cover which optional keys toJson leaves out, round trips back
 * to equal records, exact matching of raw enum texts, and how equality and hashing follow every
 * field.
 */
#include "BrivelAPI/api/MagicLinkAPI/BrvBrivelLinkMessagesFilterRequest.h"
#include "BrivelAPI/api/MagicLinkAPI/BrvChatMessageGroupSorting.h"
#include "BrivelAPI/api/MagicLinkAPI/BrvFileResponse.h"
#include "BrivelAPI/api/MagicLinkAPI/BrvMagicLinkEventResponse.h"
#include "BrivelAPI/api/MagicLinkAPI/BrvMagicLinkLimitResponse.h"
#include "BrivelAPI/api/MagicLinkAPI/BrvPatientSharedStudyListResponse.h"
#include "BrivelAPI/api/MagicLinkAPI/BrvSharedStudyAutoDownloadResponse.h"

#include "KorUtils/KorUtilsError.h"

#include "tests/support/SharingFixtures.h"

#include <QJsonArray>

#include <gtest/gtest.h>

#include <functional>

namespace {

// One change to a valid JSON object and whether the record still decodes.
struct Mutation {
    // Shown through SCOPED_TRACE so a failing row names itself.
    const char* name;
    // Edits the copy in place; it may also replace the whole object.
    std::function<void(QJsonObject&)> change;
    // True if the changed object must still decode, false if it must throw JsonDecodingError.
    bool decodes;
};

// Record is any type with a static fromJson that throws JsonDecodingError on bad input.
template <typename Record>
void checkMutations(const QJsonObject& valid, const QList<Mutation>& mutations)
{
    // The baseline is checked first, so a failing row points to its change and not to a broken or
    // empty starting object.
    ASSERT_FALSE(valid.isEmpty());
    EXPECT_NO_THROW(Record::fromJson(valid));
    for (const Mutation& m : mutations) {
        SCOPED_TRACE(m.name);
        // Each change works on its own copy, so rows never see each other's edits.
        QJsonObject json = valid;
        m.change(json);
        if (m.decodes)
            EXPECT_NO_THROW(Record::fromJson(json));
        else
            EXPECT_THROW(Record::fromJson(json), JsonDecodingError);
    }
}

// The key is captured as a pointer, so it must outlive the returned change; every caller passes a
// string literal.
std::function<void(QJsonObject&)> removing(const char* key)
{
    return [key](QJsonObject& json) { json.remove(QLatin1String(key)); };
}

// Inserting overwrites an existing key, so this serves both to change a value's type and to set a
// key to null.
std::function<void(QJsonObject&)> setting(const char* key, QJsonValue value)
{
    return [key, value](QJsonObject& json) { json.insert(QLatin1String(key), value); };
}

// A study with only the keys its record needs, which also shows how a study encodes back.
const QByteArray study = R"({"studyInstanceUid": "1.2.3", "instanceAvailability": 2, "sharedStudyItemFiles": []})";
// A shared file with all four of its required keys; a size of 0 is valid.
const QByteArray file = R"({"id": "f1", "name": "a.dcm", "sizeKb": 0, "path": "x/y"})";

// Builds a valid event with one shared file and one study. It has no receiverUser or
// numberOfFiles, and its updatedDate is an empty string.
QJsonObject event()
{
    QJsonObject json = SharingFixtures::object(R"({"id": 5, "patientName": "P", "createdDate": "2024-01-02T03:04:05.678Z",
        "updatedDate": "", "expireDate": "2024-01-02", "isSharingOwnData": true, "email": "m@example.org",
        "sizeInKb": 1, "hasBeenRead": false, "sentReceived": "Sent"})");
    json.insert(QStringLiteral("sharedFiles"), QJsonArray{SharingFixtures::object(file)});
    json.insert(QStringLiteral("studies"), QJsonArray{SharingFixtures::object(study)});
    return json;
}

} // namespace

TEST(BrvPatientSharedStudyListResponseTest, OptionalKeysMayBeMissingOrNullRequiredOnesMayNot)
{
    // Traced row by row: the direction accepts "Both" and null but not "both"; a null sender or
    // group id is fine; the receiver, expiry and read flag are required, and a null receiver
    // fails; a flag, size or count of the wrong JSON type fails.
    checkMutations<BrvPatientSharedStudyListResponse>(
        SharingFixtures::object(SharingFixtures::sharedStudyListEntry),
        {
            {"direction Both", setting("sentReceived", QStringLiteral("Both")), true},
            {"direction null", setting("sentReceived", QJsonValue::Null), true},
            {"direction in lower case", setting("sentReceived", QStringLiteral("both")), false},
            {"sender null", setting("senderUser", QJsonValue::Null), true},
            {"group id null", setting("chatMessageGroupId", QJsonValue::Null), true},
            {"no receiver", removing("receiverUser"), false},
            {"receiver null", setting("receiverUser", QJsonValue::Null), false},
            {"no expiry", removing("expireDate"), false},
            {"no read flag", removing("hasBeenRead"), false},
            {"read flag as a number", setting("hasBeenRead", 1), false},
            {"size as text", setting("sizeInKb", QStringLiteral("70")), false},
            {"unread count as text", setting("unreadMessageCount", QStringLiteral("1")), false},
        });

    const auto entry =
        BrvPatientSharedStudyListResponse::fromJson(SharingFixtures::object(SharingFixtures::sharedStudyListEntry));
    // Dates are kept as the text the service sent, including the offset, not parsed or normalised.
    EXPECT_EQ(entry.updatedDate, QStringLiteral("2024-01-03T04:05:06.789+02:00"));   // the text as sent
    EXPECT_EQ(entry.createdDate, QStringLiteral("2024-01-02"));
    // The fixture entry has no direction, sender or archive date, so each decodes as absent.
    EXPECT_FALSE(entry.sentReceived);
    EXPECT_FALSE(entry.senderUser);
    EXPECT_FALSE(entry.archivedDate);
    EXPECT_EQ(entry.receiverUser.id, 6);
    const QJsonObject encoded = entry.toJson();
    // Absent optionals are left out of the encoding rather than written as null.
    for (const char* absent : {"sentReceived", "senderUser", "deletedBy", "chatMessageGroupId", "archivedDate"})
        EXPECT_FALSE(encoded.contains(QLatin1String(absent))) << absent;
    // Decoding the encoding gives back an equal record, so nothing is lost in the round trip.
    EXPECT_EQ(BrvPatientSharedStudyListResponse::fromJson(encoded), entry);
}

TEST(BrvBrivelLinkMessagesFilterRequestTest, WithoutASortingItSortsByIdAndWritesOnlyTheOptionsThatAreSet)
{
    // Traced through the checks below: take 5, skip 0, one filter, no sort request, isAnd false,
    // archived true, no list mode, and sorting Unread.
    const BrvBrivelLinkMessagesFilterRequest filter(5, 0, {BrvFilterRequest(QStringLiteral("name"), QStringLiteral("x"))},
                                                    std::nullopt, false, true, std::nullopt,
                                                    BrvChatMessageGroupSorting::unread);
    const QJsonObject json = filter.toJson();
    // With no sort request, the filter still writes a Sorting object by Id ascending.
    EXPECT_EQ(json.value(QStringLiteral("Sorting")).toObject(),
              (QJsonObject{{QStringLiteral("fieldName"), QStringLiteral("Id")}, {QStringLiteral("orderBy"), QStringLiteral("ASC")}}));
    EXPECT_EQ(json.value(QStringLiteral("sorting")), QStringLiteral("Unread"));
    EXPECT_EQ(json.value(QStringLiteral("archived")), true);
    // The unset list mode and message flag are left out, not written as null or false.
    EXPECT_FALSE(json.contains(QStringLiteral("listMode")));
    EXPECT_FALSE(json.contains(QStringLiteral("hasMessage")));
    // Decoding the encoding gives back an equal filter.
    EXPECT_EQ(BrvBrivelLinkMessagesFilterRequest::fromJson(json), filter);

    // An explicit descending sort by Date, a list mode of both, no sorting option, and a message
    // flag set to false.
    const BrvBrivelLinkMessagesFilterRequest sorted(1, 2, {}, BrvSortRequest{QStringLiteral("Date"), BrvOrderByType::descending},
                                                    true, false, BrvNetworkMagicLinkListMode::both, std::nullopt, false);
    const QJsonObject sortedJson = sorted.toJson();
    EXPECT_EQ(sortedJson.value(QStringLiteral("Sorting")).toObject().value(QStringLiteral("orderBy")), QStringLiteral("DESC"));
    EXPECT_EQ(sortedJson.value(QStringLiteral("listMode")), QStringLiteral("Both"));
    // The message flag is written when set, even when its value is false.
    EXPECT_EQ(sortedJson.value(QStringLiteral("hasMessage")), false);
    // Without a sorting option, the lower-case "sorting" key is left out while the upper-case
    // "Sorting" object remains.
    EXPECT_FALSE(sortedJson.contains(QStringLiteral("sorting")));

    QJsonObject withoutArchived = json;
    withoutArchived.remove(QStringLiteral("archived"));
    // On decode, archived is required even though other options are not.
    EXPECT_THROW(BrvBrivelLinkMessagesFilterRequest::fromJson(withoutArchived), JsonDecodingError);
}

TEST(BrvChatMessageGroupSortingTest, RawValuesMatchExactly)
{
    EXPECT_EQ(BrvChatMessageGroupSorting::fromRawValue(QStringLiteral("Time")), BrvChatMessageGroupSorting::time);
    EXPECT_EQ(BrvChatMessageGroupSorting::fromRawValue(QStringLiteral("Unread")), BrvChatMessageGroupSorting::unread);
    // Matching is exact: other cases, an empty text and a trailing space all give no value.
    for (const char* other : {"time", "UNREAD", "", "Unread "})
        EXPECT_FALSE(BrvChatMessageGroupSorting::fromRawValue(QLatin1String(other))) << other;
}

TEST(BrvMagicLinkLimitResponseTest, WholeNumbersDecodeAsFloatsAndBothKeysAreRequired)
{
    // The whole number 1048576 decodes into a float, and 0.5 does too.
    const auto limit = BrvMagicLinkLimitResponse::fromJson(SharingFixtures::object(R"({"limitInKb": 1048576, "usedDataInKb": 0.5})"));
    EXPECT_EQ(limit.limitInKb, 1048576.0f);
    EXPECT_EQ(limit.usedDataInKb, 0.5f);
    // Both keys are required, and null or text in place of a number fails.
    checkMutations<BrvMagicLinkLimitResponse>(SharingFixtures::object(R"({"limitInKb": 1, "usedDataInKb": 2})"),
                                              {{"no limit", removing("limitInKb"), false},
                                               {"used null", setting("usedDataInKb", QJsonValue::Null), false},
                                               {"used as text", setting("usedDataInKb", QStringLiteral("2")), false}});
}

TEST(BrvMagicLinkEventResponseTest, AnEventDecodesByItsFieldTable)
{
    // The event with its one study replaced by a study that lacks instanceAvailability, to show
    // that nested records are checked too.
    const QJsonObject brokenStudy = [] {
        QJsonObject json = event();
        QJsonObject inner = SharingFixtures::object(study);
        inner.remove(QStringLiteral("instanceAvailability"));
        json.insert(QStringLiteral("studies"), QJsonArray{inner});
        return json;
    }();
    // The uid moved to "studyInstanceUID": take removes the old key and returns its value for the
    // new one, so key names must match case for case.
    const QJsonObject misspelledUid = [] {
        QJsonObject json = event();
        QJsonObject inner = SharingFixtures::object(study);
        inner.insert(QStringLiteral("studyInstanceUID"), inner.take(QStringLiteral("studyInstanceUid")));
        json.insert(QStringLiteral("studies"), QJsonArray{inner});
        return json;
    }();
    // A null receiver and empty lists still decode. The direction, studies and shared files are
    // required, and the direction must be a known value. numberOfFiles is absent from event(), but
    // when present it must be a number.
    checkMutations<BrvMagicLinkEventResponse>(
        event(), {
                     {"receiver null", setting("receiverUser", QJsonValue::Null), true},
                     {"empty lists", [](QJsonObject& json) {
                          json.insert(QStringLiteral("studies"), QJsonArray());
                          json.insert(QStringLiteral("sharedFiles"), QJsonArray());
                      }, true},
                     {"no direction", removing("sentReceived"), false},
                     {"unknown direction", setting("sentReceived", QStringLiteral("Forwarded")), false},
                     {"no studies", removing("studies"), false},
                     {"no shared files", removing("sharedFiles"), false},
                     {"a study without its availability", [&](QJsonObject& json) { json = brokenStudy; }, false},
                     {"a study uid under another spelling", [&](QJsonObject& json) { json = misspelledUid; }, false},
                     {"a file without a path", [](QJsonObject& json) {
                          QJsonObject inner = SharingFixtures::object(file);
                          inner.remove(QStringLiteral("path"));
                          json.insert(QStringLiteral("sharedFiles"), QJsonArray{inner});
                      }, false},
                     {"number of files as text", setting("numberOfFiles", QStringLiteral("2")), false},
                 });

    const auto decoded = BrvMagicLinkEventResponse::fromJson(event());
    // Both the full timestamp and the bare date are kept as sent.
    EXPECT_EQ(decoded.createdDate, QStringLiteral("2024-01-02T03:04:05.678Z"));
    EXPECT_EQ(decoded.expireDate, QStringLiteral("2024-01-02"));
    EXPECT_EQ(decoded.sentReceived, BrvNetworkMagicLinkListMode::sent);
    EXPECT_FALSE(decoded.chatMessageGroupId);
    ASSERT_EQ(decoded.studies.size(), 1);
    EXPECT_EQ(decoded.studies[0].instanceAvailability, 2);
    // The study fixture has no birth date, so it decodes as absent.
    EXPECT_FALSE(decoded.studies[0].patientBirthDate);
    const QJsonObject reencoded = decoded.toJson();
    // The empty updatedDate is written back as an empty string, not dropped.
    EXPECT_EQ(reencoded.value(QStringLiteral("updatedDate")), QString());
    // The study encodes back to exactly the object it was decoded from.
    EXPECT_EQ(reencoded.value(QStringLiteral("studies")).toArray().first().toObject(), SharingFixtures::object(study));
    // The absent receiver stays out of the encoding.
    EXPECT_FALSE(reencoded.contains(QStringLiteral("receiverUser")));
}

TEST(BrvMagicLinkEventResponseTest, TheConstructorMapsListModeAndRecipientAndLeavesTheRestAbsent)
{
    const BrvFileResponse one{QStringLiteral("f1"), QStringLiteral("a"), 1, QStringLiteral("p")};
    BrvUserSmallResponse recipient;
    recipient.id = 8;
    // Going by the checks below, the Received list mode becomes sentReceived "Received", the
    // recipient becomes receiverUser, and the last argument becomes archivedDate.
    const BrvMagicLinkEventResponse made(1, QStringLiteral("P"), QStringLiteral("c"), QStringLiteral("u"), std::nullopt,
                                         std::nullopt, std::nullopt, QStringLiteral("e"), std::nullopt, false,
                                         QStringLiteral("m"), std::nullopt, 3, {one}, true, 1,
                                         BrvNetworkMagicLinkListMode::received, recipient, {}, QStringLiteral("a1"));
    const QJsonObject json = made.toJson();
    EXPECT_EQ(json.value(QStringLiteral("sentReceived")), QStringLiteral("Received"));
    EXPECT_EQ(json.value(QStringLiteral("receiverUser")).toObject().value(QStringLiteral("id")), 8);
    EXPECT_EQ(json.value(QStringLiteral("archivedDate")), QStringLiteral("a1"));
    // Fields the constructor had no value for stay out of the encoding.
    for (const char* absent : {"deletedBy", "senderUser", "chatMessageGroupId", "unreadMessageCount", "deletedDate"})
        EXPECT_FALSE(json.contains(QLatin1String(absent))) << absent;

    // Clearing a copy's files leaves the original's list as it was.
    BrvMagicLinkEventResponse copy = made;
    copy.sharedFiles.clear();
    EXPECT_EQ(made.sharedFiles, QList<BrvFileResponse>{one});
}

TEST(BrvFileResponseTest, EveryFieldIsRequiredAndCountsForEquality)
{
    // Every key is required, and the id must be text and the size a number.
    checkMutations<BrvFileResponse>(SharingFixtures::object(file), {{"no path", removing("path"), false},
                                                                     {"id as a number", setting("id", 1), false},
                                                                     {"size as text", setting("sizeKb", QStringLiteral("0")), false}});
    const BrvFileResponse a = BrvFileResponse::fromJson(SharingFixtures::object(file));
    BrvFileResponse b = a;
    // Equal records hash equally.
    EXPECT_EQ(qHash(a), qHash(b));
    // Changing only the path makes the records unequal and, for these values, changes their
    // hashes.
    b.path = QStringLiteral("x/z");
    EXPECT_NE(a, b);
    EXPECT_NE(qHash(a), qHash(b));
}

TEST(BrvSharedStudyAutoDownloadResponseTest, EntriesMayBeEmptyButBothKeysAreRequired)
{
    const auto reply = BrvSharedStudyAutoDownloadResponse::fromJson(
        SharingFixtures::object(R"({"deviceInfo": [{"patientSharedStudyId": 4, "studyFileId": "s"}], "deviceId": "d"})"));
    ASSERT_EQ(reply.deviceInfo.size(), 1);
    EXPECT_EQ(reply.deviceInfo[0].patientSharedStudyId, 4);
    // An empty entry list is valid, but both keys are required, and each entry needs its
    // studyFileId.
    checkMutations<BrvSharedStudyAutoDownloadResponse>(
        SharingFixtures::object(R"({"deviceInfo": [], "deviceId": "d"})"),
        {{"no entries", removing("deviceInfo"), false},
         {"no device", removing("deviceId"), false},
         {"an entry without its file", setting("deviceInfo", QJsonArray{QJsonObject{{"patientSharedStudyId", 1}}}), false}});
}
