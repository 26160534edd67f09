/*
 * Checks how a push-channel event, a JSON object with a "type" and a "value", is decoded into one
 * WebSocketMessage case and encoded back. A table of raw events drives the first test: each event
 * either decodes to the expected case and re-encodes to exactly its type and value, or throws
 * JsonDecodingError. The second test shows that a model decoded on its own keeps whatever type it
 * read. The third runs a BrvWebSocketManager against the shared push peer and checks that
 * decodable events reach the receive callback in order, that an undecodable one is skipped, and
 * that the log carries no personal text from the values.
 */
#include "BrivelAPI/Websocket/WebSocketMessage.h"

#include "BrivelAPI/Common/NetworkSettings.h"
#include "BrivelAPI/Websocket/BrvWebSocketManager.h"

#include "KorUtils/KorUtilsError.h"

#include "tests/support/AwaitTask.h"
#include "tests/support/CapturedOutput.h"
#include "tests/support/CloudTestEnvironment.h"
#include "tests/support/SharingFixtures.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

using namespace std::chrono_literals;
using Case = WebSocketMessage::Case;

namespace {

// Registering the environment during static initialisation makes gtest start the loopback cloud
// and push peer before any test here runs; the pointer itself is not read in this file.
const auto* const webSocketMessageTestEnvironment = ::testing::AddGlobalTestEnvironment(new CloudTestEnvironment);

// A complete set of the three unread counters; leaving out unreadMessageGroupCount makes an
// UnreadCount event fail to decode, as one of the table cases shows.
const QByteArray counters = R"({"unreadNotificationsCount": 1, "unreadSharedStudiesCount": 2, "unreadMessageGroupCount": 3})";
// One device with one entry; the end of the first test reads its studyFileId "s7" back through the
// decoded model.
const QByteArray autoDownload =
    R"({"devices": [{"deviceId": "d1", "deviceInfo": [{"patientSharedStudyId": 7, "studyFileId": "s7"}]}]})";

// The value is spliced in as raw JSON text, so "3" gives a number, "\"3\"" a string and "null" a
// JSON null; this is how the table builds its wrongly typed cases. The type is not escaped.
QByteArray event(const QByteArray& type, const QByteArray& value)
{
    return "{\"type\": \"" + type + "\", \"value\": " + value + "}";
}

// A full UserNotification event whose info object is tagged LowStorage. The table builds an
// undecodable variant by rewriting that tag; "userNotificationType" does not match the search text
// because of its capital T. The push test uses the personal text in the title and recipient to
// check that the log stays free of content.
QByteArray notificationEvent()
{
    return event("UserNotification", R"({"id": 1, "userNotificationType": "LowStorage", "createdDate": "c",
        "recipient": {"id": 2, "email": "jane.secret@example.org"}, "relatedId": 3, "title": "Jane Secret",
        "info": {"type": "LowStorage", "usedStorageInKb": 1.5}})");
}

} // namespace

// Only the raw wire values select a case, for example "AutoDownload" and "UnreadCount", not the
// case names, and the match is case-sensitive. The value must have the shape its type carries,
// with every required member present.
TEST(WebSocketMessageTest, TheTypeChoosesTheModelAndTheValueMustBeWhatItCarries)
{
    const struct {
        const char* name;
        QByteArray json;
        // An empty optional marks an event that fromJson must reject with JsonDecodingError;
        // otherwise this is the case the event must decode to.
        std::optional<Case> decodes;   // none: fails
    } cases[] = {
        {"a chat message", event("BrivelChatMessage", SharingFixtures::chatMessage), Case::chatMessage},
        {"an unread shared-study count", event("UnreadPatientSharedStudyCount", "3"), Case::unreadPatientSharedStudyCount},
        {"a user notification", notificationEvent(), Case::userNotification},
        {"unread counters", event("UnreadCount", counters), Case::unreadCount},
        {"an auto-download notice", event("AutoDownload", autoDownload), Case::autoDownloadAvailable},
        {"an auto-download notice for no device", event("AutoDownload", R"({"devices": []})"), Case::autoDownloadAvailable},
        {"members beside type and value", R"({"type": "UnreadPatientSharedStudyCount", "value": 1, "id": "x", "at": 5})",
         Case::unreadPatientSharedStudyCount},
        {"the case name as type", event("AutoDownloadAvailable", autoDownload), std::nullopt},
        {"another case name as type", event("unreadCount", counters), std::nullopt},
        {"a raw value in capitals", event("AUTODOWNLOAD", autoDownload), std::nullopt},
        {"no type", R"({"value": 3})", std::nullopt},
        {"no value", R"({"type": "UnreadPatientSharedStudyCount"})", std::nullopt},
        {"a null value", event("UnreadPatientSharedStudyCount", "null"), std::nullopt},
        {"a text where the count is due", event("UnreadPatientSharedStudyCount", "\"3\""), std::nullopt},
        {"a number where an object is due", event("UnreadCount", "3"), std::nullopt},
        {"counters without the group counter",
         event("UnreadCount", R"({"unreadNotificationsCount": 1, "unreadSharedStudiesCount": 2})"), std::nullopt},
        {"an auto-download notice without devices", event("AutoDownload", "{}"), std::nullopt},
        {"a device without its entries", event("AutoDownload", R"({"devices": [{"deviceId": "d"}]})"), std::nullopt},
        {"a notification whose info does not decode",
         QByteArray(notificationEvent()).replace(R"("type": "LowStorage")", R"("type": "Unknown")"), std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QJsonObject json = SharingFixtures::object(c.json);
        // Stops on a fixture that yields an empty object, so a rejection below cannot come from
        // the fixture text itself.
        ASSERT_FALSE(json.isEmpty());
        if (!c.decodes) {
            EXPECT_THROW(WebSocketMessage::fromJson(json), JsonDecodingError);
            // The round-trip checks below apply only to events that decode.
            continue;
        }
        const WebSocketMessage message = WebSocketMessage::fromJson(json);
        EXPECT_EQ(message.kind(), *c.decodes);
        // QJsonObject::keys() is sorted, so the check fixes the key set to exactly type and value.
        // Extra members such as "id" and "at" are dropped, and type and value come back unchanged,
        // so the re-encoded object decodes to the same case again.
        const QJsonObject encoded = message.toJson();
        EXPECT_EQ(encoded.keys(), (QStringList{"type", "value"}));
        EXPECT_EQ(encoded.value(QStringLiteral("type")), json.value(QStringLiteral("type")));
        EXPECT_EQ(encoded.value(QStringLiteral("value")), json.value(QStringLiteral("value")));
        EXPECT_EQ(WebSocketMessage::fromJson(encoded).kind(), *c.decodes);
    }

    // Beyond the case, the model holds the type as an enum and the count as an int: the wire value
    // 3 becomes value 3. std::get throws std::bad_variant_access if model() holds another
    // alternative, which fails the test.
    const WebSocketMessage count = WebSocketMessage::fromJson(SharingFixtures::object(event("UnreadPatientSharedStudyCount", "3")));
    const auto& model = std::get<WebSocketUnreadPatientSharedStudyCountModel>(count.model());
    EXPECT_EQ(model.type, WebSocketModelMessageType::unreadPatientSharedStudyCount);
    EXPECT_EQ(model.value, 3);
    const WebSocketMessage devices = WebSocketMessage::fromJson(SharingFixtures::object(event("AutoDownload", autoDownload)));
    const auto& notice = std::get<WebSocketAutoDownloadModel>(devices.model());
    // The ASSERT guards the [0] index. value(0) would return a default entry instead of failing if
    // deviceInfo were empty, and then the "s7" comparison would fail.
    ASSERT_EQ(notice.value.devices.size(), 1);
    EXPECT_EQ(notice.value.devices[0].deviceInfo.value(0).studyFileId, QStringLiteral("s7"));
}

// Decoding a model directly does not check that the type fits the model, so a chat-message value
// under "UnreadCount" is accepted and its type is kept. WebSocketMessage writes that type back, so
// the encoded object no longer decodes as a message.
TEST(WebSocketMessageTest, AModelKeepsTheTypeItReadAndWritesItBack)
{
    const QJsonObject mislabelled = SharingFixtures::object(event("UnreadCount", SharingFixtures::chatMessage));
    const WebSocketChatMessageModel model = WebSocketChatMessageModel::fromJson(mislabelled);
    EXPECT_EQ(model.type, WebSocketModelMessageType::unreadCount);
    const QJsonObject encoded = WebSocketMessage(model).toJson();
    EXPECT_EQ(encoded.value(QStringLiteral("type")), QStringLiteral("UnreadCount"));
    EXPECT_THROW(WebSocketMessage::fromJson(encoded), JsonDecodingError);   // its value is no set of counters

    // fromRawValue accepts the wire string and returns an empty optional for a case name, which is
    // the same rule the table applies to whole events.
    EXPECT_EQ(WebSocketModelMessageType::fromRawValue(QStringLiteral("AutoDownload")),
              WebSocketModelMessageType::autoDownloadAvailable);
    EXPECT_FALSE(WebSocketModelMessageType::fromRawValue(QStringLiteral("autoDownloadAvailable")));
}

TEST(WebSocketMessageTest, ThePushChannelHandsEachEventToItsReaderInOrderAndLogsNoContent)
{
    // The channel needs a stored token and user id before start(). The wait requires both the
    // upgraded connection at the peer and isConnected(), so the events below go to a live
    // connection.
    NetworkSettings::setToken(QStringLiteral("token-w"));
    NetworkSettings::setUserId(42);
    WebSocketTestPeer& peer = CloudTestEnvironment::pushPeer();
    // The peer is shared by all tests, so first is the index this test's connection will get, not
    // zero.
    const qsizetype first = peer.connectionCount();
    BrvWebSocketManager manager;
    manager.start();
    ASSERT_TRUE(peer.waitFor([&] { return peer.connectionCount() > first && peer.connection(first).upgraded && manager.isConnected(); }));

    // Capture begins before any event is sent, so every receipt and every decoding failure ends up
    // in output.
    CapturedOutput output;
    QList<WebSocketMessage> received;
    // The returned task runs the receive loop and hands each decoded message to the callback. It
    // is kept here and awaited at the end, once the connection is gone.
    QCoro::Task<> loop = manager.receive<WebSocketMessage>([&](WebSocketMessage message) { received << message; });
    peer.sendText(first, notificationEvent());
    // Without unreadMessageGroupCount this event cannot decode. The loop logs the failure and goes
    // on to the next event instead of ending.
    peer.sendText(first, event("UnreadCount", R"({"unreadNotificationsCount": 1})"));   // dropped
    // The inserted message member lets the test check the decoded chat text and, later, that this
    // text is absent from the log.
    peer.sendText(first, event("BrivelChatMessage",
                               QByteArray(SharingFixtures::chatMessage).replace("\"id\": 3,", "\"id\": 3, \"message\": \"Call Jane Secret\",")));
    peer.sendText(first, event("AutoDownload", autoDownload));
    // Three of the four events decode, and received keeps the send order with the dropped event
    // left out.
    ASSERT_TRUE(peer.waitFor([&] { return received.size() == 3; }));
    EXPECT_EQ(received[0].kind(), Case::userNotification);
    EXPECT_EQ(std::get<WebSocketUserNotificationModel>(received[0].model()).value.title, QStringLiteral("Jane Secret"));
    EXPECT_EQ(received[1].kind(), Case::chatMessage);
    EXPECT_EQ(std::get<WebSocketChatMessageModel>(received[1].model()).value.message, QStringLiteral("Call Jane Secret"));
    EXPECT_EQ(received[2].kind(), Case::autoDownloadAvailable);

    peer.drop(first);
    // Awaiting with a 10-second limit bounds the wait, in case dropping the connection did not end
    // the loop.
    awaitTask(std::move(loop), 10s);   // the loop ends with its connection
    manager.stop();
    // The log names the event type and records the decoding failure, but contains neither the name
    // used in the title and chat text nor the recipient's address fragment.
    const QString logged = output.text();
    EXPECT_TRUE(logged.contains(QStringLiteral("Received text message: UserNotification, ")));
    EXPECT_TRUE(logged.contains(QStringLiteral("Failed to decode message: ")));
    EXPECT_FALSE(logged.contains(QStringLiteral("Secret")));
    EXPECT_FALSE(logged.contains(QStringLiteral("jane")));
}
