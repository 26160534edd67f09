/*
 * Checks the notifications client's list, read and mark-all-read calls against a scripted server,
 * and that one bad entry in a listed page fails the whole call. Replies are queued in call order,
 * and the recorded requests are compared afterwards for method, target, body and headers.
 */
#include "BrivelAPI/api/NotificationsAPI/BrvNotificationsAPI.h"

#include "BrivelAPI/Common/BrvErrors.h"

#include "tests/support/AwaitTask.h"
#include "tests/support/CloudEndpointTest.h"
#include "tests/support/SharingFixtures.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

namespace {

const auto* const brvNotificationsAPITestEnvironment = ::testing::AddGlobalTestEnvironment(new CloudTestEnvironment);

// Both the envelope type and the info's own type say LowStorage; the second test swaps only the
// info's type.
const QByteArray storageNotification = R"({"id": 15, "userNotificationType": "LowStorage", "createdDate": "d",
    "recipient": {"id": 2}, "relatedId": 0, "title": "Storage", "info": {"type": "LowStorage", "usedStorageInKb": 2.5}})";

class BrvNotificationsAPITest : public CloudEndpointTest {
protected:
    BrvNotificationsAPI api;
};

} // namespace

TEST_F(BrvNotificationsAPITest, ListReadAndMarkAllSendTheirMethodPathAndBody)
{
    server().enqueue(ScriptedReply::json(200, "{\"count\": 1, \"totalCount\": 3, \"entities\": [" + storageNotification + "]}"));
    server().enqueue(ScriptedReply::json(200, storageNotification));
    server().enqueue(ScriptedReply::json(200, R"({"unreadNotificationsCount": 0, "unreadSharedStudiesCount": 1,
        "unreadMessageGroupCount": 2})"));

    BrvSearchFilterRequest filter;
    // read=false is the only field set, yet take=1000 appears in the expected target.
    filter.read = false;
    const auto page = awaitTask(api.list(filter));
    ASSERT_EQ(page.entities.size(), 1);
    EXPECT_EQ(page.entities[0].info.kind(), BrvUserNotificationInfoResponse::Case::storage);
    EXPECT_EQ(awaitTask(api.read(15)).id, 15);
    // markAllRead's reply decodes into the three unread counters, and the comparison covers all of
    // them.
    EXPECT_EQ(awaitTask(api.markAllRead()), (BrvUnreadCountResponse{0, 1, 2}));

    const QList<RecordedRequest> sent = requests();
    ASSERT_EQ(sent.size(), 3);
    EXPECT_EQ(sent[0].method, "GET");
    EXPECT_EQ(sent[0].target,
              "/cloud/api/usernotifications?Sorting.fieldName=Id&Sorting.orderBy=ASC&isAnd=false&read=false&skip=0&take=1000");
    EXPECT_TRUE(sent[0].body.isEmpty());
    EXPECT_EQ(sent[1].method, "PUT");
    EXPECT_EQ(sent[1].target, "/cloud/api/usernotifications/15");
    // The body is parsed before comparing, so key order and spacing in the sent JSON do not
    // matter.
    EXPECT_EQ(QJsonDocument::fromJson(sent[1].body).object(), (QJsonObject{{"read", true}}));
    EXPECT_EQ(sent[2].method, "PUT");
    EXPECT_EQ(sent[2].target, "/cloud/api/usernotifications/markallread");
    EXPECT_EQ(sent[2].body, "{}");
    for (const RecordedRequest& request : sent) {
        EXPECT_EQ(request.header("Accept"), "application/json");
        EXPECT_EQ(request.header("Authorization"), "endpoint-token");
    }
}

TEST_F(BrvNotificationsAPITest, OneNotificationThatDoesNotDecodeFailsTheWholeList)
{
    // Only the info's type changes, to a value that no case accepts.
    const QByteArray unknownKind = QByteArray(storageNotification).replace(R"("type": "LowStorage")", R"("type": "Other")");
    server().enqueue(ScriptedReply::json(200, "{\"count\": 2, \"totalCount\": 2, \"entities\": [" + storageNotification
                                                  + "," + unknownKind + "]}"));
    // The good first entry is not returned on its own; the second entry's decoding failure rejects
    // the page as a BrvUnknownError.
    EXPECT_THROW(awaitTask(api.list(BrvSearchFilterRequest())), BrvUnknownError);
    // A reply missing all three counter keys fails the same way.
    server().enqueue(ScriptedReply::json(200, R"({"unreadCount": 0})"));
    EXPECT_THROW(awaitTask(api.markAllRead()), BrvUnknownError);
}
