/*
 * Tests the institutions endpoint against a scripted server shared through a global test
 * environment. A JSON array reply decodes into models in reply order, with unknown keys ignored
 * and a null city read as absent. An empty array gives an empty list, and one entry that fails to
 * decode makes the whole call throw. A second test checks that an institution without optional
 * keys encodes back without them.
 */
#include "BrivelAPI/api/InstitutionsAPI/BrvInstitutionsAPI.h"

#include "BrivelAPI/Common/BrvErrors.h"

#include "tests/support/AwaitTask.h"
#include "tests/support/CloudTestEnvironment.h"

#include <gtest/gtest.h>

namespace {

// Registering at static initialisation lets gtest start the scripted server before any test runs;
// the pointer is kept only so the call is made.
const auto* const brvInstitutionsAPITestEnvironment = ::testing::AddGlobalTestEnvironment(new CloudTestEnvironment);

} // namespace

TEST(BrvInstitutionsAPITest, TheListKeepsTheReplyOrderAndFailsAsAWhole)
{
    ApiTestServer& server = CloudTestEnvironment::server();
    server.setDefaultReply(ScriptedReply::json(200, R"([
        {"id": 2, "name": "Clinic B", "email": "b@example.org", "city": null},
        {"id": 1, "name": "Clinic A", "email": "a@example.org", "city": "Bern", "state": "BE", "extra": true}])"));
    const QList<BrvInstitutionModel> institutions = awaitTask(BrvInstitutionsAPI::list());
    ASSERT_EQ(institutions.size(), 2);
    EXPECT_EQ(institutions[0].id, 2);
    EXPECT_EQ(institutions[0].city, std::nullopt);
    EXPECT_EQ(institutions[1].city, QStringLiteral("Bern"));
    EXPECT_EQ(server.requests().last().target, "/cloud/api/institutions");

    server.setDefaultReply(ScriptedReply::json(200, "[]"));
    EXPECT_TRUE(awaitTask(BrvInstitutionsAPI::list()).isEmpty());

    server.setDefaultReply(
        ScriptedReply::json(200, R"([{"id": 1, "name": "A", "email": "a@example.org"}, {"id": 2, "name": "B"}])"));
    // The second entry has no email, so no partial list comes back and the call fails as a whole.
    EXPECT_THROW(awaitTask(BrvInstitutionsAPI::list()), BrvUnknownError);
    // The server is shared by every test, so the default reply is reset to an empty object rather
    // than left as the failing list.
    server.setDefaultReply(ScriptedReply::json(200, "{}"));
}

TEST(BrvInstitutionsAPITest, AnInstitutionWritesItsOptionalFieldsOnlyWhenPresent)
{
    const BrvInstitutionModel institution
        = BrvInstitutionModel::fromJson({{"id", 1}, {"name", "A"}, {"email", "a@example.org"}});
    EXPECT_EQ(institution.toJson(), (QJsonObject{{"id", 1}, {"name", "A"}, {"email", "a@example.org"}}));
}
