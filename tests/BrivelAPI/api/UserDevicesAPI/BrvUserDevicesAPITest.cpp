/*
 * Checks that BrvUserDevicesAPI sends each device operation to the stored user's device path with
 * the stored token, and how it decodes the replies. Before each test the fixture sets a token and
 * user id, removes any handler a previous test left, and records how many requests the shared
 * server already holds, so requests() returns only this test's. Replies are queued with enqueue
 * and served in call order. Without a stored user id every call throws BrvUnknownError before
 * anything is sent, and replies that are not devices also throw.
 */
#include "BrivelAPI/api/UserDevicesAPI/BrvUserDevicesAPI.h"

#include "BrivelAPI/Common/BrvErrors.h"
#include "BrivelAPI/Common/NetworkSettings.h"

#include "tests/support/AwaitTask.h"
#include "tests/support/CloudTestEnvironment.h"
#include "tests/support/ExpectThrows.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

namespace {

// Registers the shared CloudTestEnvironment with gtest during static initialisation. The pointer
// is kept only so that the call runs.
const auto* const brvUserDevicesAPITestEnvironment = ::testing::AddGlobalTestEnvironment(new CloudTestEnvironment);

// lat is null here, so a decoded device must report it as empty.
const QByteArray deviceReply = R"({"id": 12, "deviceId": "d-1", "model": "Box", "systemName": "Linux",
    "type": "desktop", "systemVersion": "12", "lat": null})";

class BrvUserDevicesAPITest : public ::testing::Test {
protected:
    void SetUp() override
    {
        NetworkSettings::setToken(QStringLiteral("token-d"));
        NetworkSettings::setUserId(7);
        server().setHandler({});
        // The server is shared by all tests, so this count marks where this test's requests begin.
        first = server().requests().size();
    }

    static ApiTestServer& server() { return CloudTestEnvironment::server(); }
    QList<RecordedRequest> requests() const { return server().requests().mid(first); }
    static QJsonObject bodyOf(const RecordedRequest& request) { return QJsonDocument::fromJson(request.body).object(); }

    BrvUserDevicesAPI api;
    qsizetype first = 0;
};

} // namespace

TEST_F(BrvUserDevicesAPITest, EachOperationSendsItsMethodPathAndBody)
{
    BrvUserDevice device(99, QStringLiteral("d-1"), QStringLiteral("Box"), QStringLiteral("Linux"),
                         QStringLiteral("desktop"), QStringLiteral("12"));
    // Five replies for the five calls below, in order. The first is a list holding two devices.
    server().enqueue(ScriptedReply::json(200, "[" + deviceReply + "," + deviceReply + "]"));
    server().enqueue(ScriptedReply::json(200, deviceReply));
    server().enqueue(ScriptedReply::json(200, deviceReply));
    server().enqueue(ScriptedReply::json(200, deviceReply));
    server().enqueue(ScriptedReply::json(200, "{}"));

    const QList<BrvUserDevice> all = awaitTask(api.getAllDevices());
    ASSERT_EQ(all.size(), 2);
    EXPECT_EQ(all[0].id, 12);
    EXPECT_FALSE(all[0].lat);
    EXPECT_EQ(awaitTask(api.getDevice(12)).deviceId, QStringLiteral("d-1"));
    // The returned device is the one from the reply (id 12), not the argument (id 99).
    EXPECT_EQ(awaitTask(api.createDevice(device)).id, 12);
    EXPECT_EQ(awaitTask(api.updateDevice(12, device)).id, 12);
    awaitTask(api.deleteDevice(12));

    const QList<RecordedRequest> sent = requests();
    ASSERT_EQ(sent.size(), 5);
    // The path carries the user id set in SetUp (7). Operations on a single device append the
    // device id.
    const struct {
        QByteArray method;
        QByteArray target;
    } expected[] = {
        {"GET", "/cloud/api/users/7/devices"},
        {"GET", "/cloud/api/users/7/devices/12"},
        {"POST", "/cloud/api/users/7/devices"},
        {"PUT", "/cloud/api/users/7/devices/12"},   // the argument's id, not the record's
        {"DELETE", "/cloud/api/users/7/devices/12"},
    };
    for (qsizetype index = 0; index < sent.size(); ++index) {
        SCOPED_TRACE(index);
        EXPECT_EQ(sent[index].method, expected[index].method);
        EXPECT_EQ(sent[index].target, expected[index].target);
        // Every request, including those with no body, carries a JSON Accept header and the bare
        // token as Authorization, with no scheme in front.
        EXPECT_EQ(sent[index].header("Accept"), "application/json");
        EXPECT_EQ(sent[index].header("Authorization"), "token-d");
    }
    // A GET sends no body.
    EXPECT_TRUE(sent[0].body.isEmpty());
    EXPECT_EQ(bodyOf(sent[2]), device.toJson());
    // QJsonObject keeps its keys sorted, so this pins exactly which six keys are sent; an unset
    // optional such as lat is left out.
    EXPECT_EQ(bodyOf(sent[2]).keys(), (QStringList{"deviceId", "id", "model", "systemName", "systemVersion", "type"}));
    // The body of the PUT keeps the record's own id 99, while the path uses the argument 12.
    EXPECT_EQ(bodyOf(sent[3]).value(QStringLiteral("id")), 99);
    // DELETE sends an empty JSON object rather than no body.
    EXPECT_EQ(sent[4].body, "{}");
}

TEST_F(BrvUserDevicesAPITest, WithoutAStoredUserIdNothingIsSent)
{
    NetworkSettings::setUserId(std::nullopt);
    const BrvUserDevice device;
    expectThrows<BrvUnknownError>(api.getAllDevices());
    expectThrows<BrvUnknownError>(api.getDevice(1));
    expectThrows<BrvUnknownError>(api.createDevice(device));
    expectThrows<BrvUnknownError>(api.updateDevice(1, device));
    expectThrows<BrvUnknownError>(api.deleteDevice(1));
    // Nothing reached the server, so the missing user id is caught before any request is built.
    EXPECT_TRUE(requests().isEmpty());
}

TEST_F(BrvUserDevicesAPITest, RepliesThatAreNotDevicesFail)
{
    // An empty list is a valid answer and gives no devices.
    server().enqueue(ScriptedReply::json(200, "[]"));
    EXPECT_TRUE(awaitTask(api.getAllDevices()).isEmpty());

    server().enqueue(ScriptedReply::json(200, deviceReply));   // an object where a list is expected
    EXPECT_THROW(awaitTask(api.getAllDevices()), BrvUnknownError);
    // An object that has only an id is not a complete device, and it fails as BrvUnknownError.
    server().enqueue(ScriptedReply::json(200, R"({"id": 12})"));
    EXPECT_THROW(awaitTask(api.getDevice(12)), BrvUnknownError);
    // An error status whose body has an errorCode becomes BrvErrorResponse, and this code reads
    // back as deviceNotFound.
    server().enqueue(ScriptedReply::json(404, R"({"errorCode": 3004})"));
    // The block runs only when expectThrows hands back the caught error.
    if (const auto error = expectThrows<BrvErrorResponse>(api.getDevice(12))) {
        EXPECT_EQ(error->errorCode(), BrvErrorCodes::deviceNotFound);
    }
}
