/*
 * Tests the account settings view model against a scripted cloud that serves and updates the
 * signed-in user's record at one target. SetUp signs in, sends every PUT to that target back as
 * updateReply and answers all other requests from the replies table, or with a 404 when no entry
 * exists, and only then builds the model on auth. The helpers build a user record from the
 * required members plus a case's profile, load it, and read back the PUT bodies and GET count from
 * the requests recorded since firstRequest. The cases cover how loaded fields and the workplace
 * are shown, what counts as a change, what a save sends, and how failures, overlapping loads,
 * clear() and a switched account are handled.
 */
#include "BrivelGateway/Preferences/GatewayAccountSettingsViewModel.h"

#include "tests/BrivelGateway/App/SignInFixture.h"
#include "tests/support/AwaitTask.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// Registers the cloud environment with gtest during static initialization; gtest owns the
// environment, and the pointer is kept only so the call has somewhere to run.
const auto* const gatewayAccountSettingsViewModelTestEnvironment = ::testing::AddGlobalTestEnvironment(new CloudTestEnvironment);

// The cloud's record of user 42 with the given profile members on top of the required ones.
QByteArray userJson(const QJsonObject& profile)
{
    // Every record these tests serve carries these members. A profile member with the same key
    // replaces the default, because QJsonObject::insert overwrites, so {"workplaces": [...]} takes
    // the place of the empty array.
    QJsonObject user{{"id", 42},
                     {"createdDate", "c"},
                     {"updatedDate", "u"},
                     {"emailVerified", true},
                     {"features", QJsonArray()},
                     {"role", QJsonObject{{"id", 1}, {"name", "r"}}},
                     {"status", "Active"},
                     {"showNotifyPatientsFromDownload", false},
                     {"isImportEnabled", true},
                     {"isBrivelEnabled", true},
                     {"workplaces", QJsonArray()}};
    for (auto it = profile.begin(); it != profile.end(); ++it)
        user.insert(it.key(), it.value());
    return QJsonDocument(user).toJson(QJsonDocument::Compact);
}

class GatewayAccountSettingsViewModelTest : public ScriptedCloudFixture<SignInWorld> {
protected:
    std::unique_ptr<GatewayAccountSettingsViewModel> model;
    // Every save gets this reply. Its record has firstName "Saved", so a successful save shows up
    // as the field switching to that text. A test reassigns it to script a refused save.
    ScriptedReply updateReply = ScriptedReply::json(200, userJson({{"firstName", "Saved"}}));

    void SetUp() override
    {
        ScriptedCloudFixture::SetUp();
        signInAs(QStringLiteral("Clinic"));
        // The profile's load and save share their path; the method tells them apart.
        server().setHandler([this](const RecordedRequest& request) {
            // The load and the save share a target, so the method decides: a PUT always gets
            // updateReply, whatever record was served for the GET.
            if (request.method == "PUT" && request.target == user42)
                return updateReply;
            // A target with no scripted reply gets a 404 with an empty object, so a request the
            // test did not expect fails visibly.
            return replies.value(request.target, ScriptedReply::json(404, "{}"));
        });
        model = std::make_unique<GatewayAccountSettingsViewModel>(auth);
    }
    void TearDown() override
    {
        // The model is destroyed before the base fixture's teardown, because it was built on that
        // fixture's auth.
        model.reset();
        ScriptedCloudFixture::TearDown();
    }

    // The next GET of the user target returns this record. A later insert for the same target
    // replaces it, as the failed-load test does with a 500.
    void serveUser(const QJsonObject& profile) { replies.insert(user42, ScriptedReply::json(200, userJson(profile))); }
    // This helper awaits a plain (unforced) load. Because ASSERT_TRUE returns only from this
    // helper, a load without a user is recorded as a failure, but the calling test carries on.
    void loadUser(const QJsonObject& profile)
    {
        serveUser(profile);
        awaitTask(model->load(false));
        ASSERT_TRUE(model->hasUser());
    }
    QList<QJsonObject> updateBodies() const
    {
        QList<QJsonObject> bodies;
        // Only requests recorded from firstRequest on are counted, so a case that moves
        // firstRequest forward sees just its own PUTs.
        for (const RecordedRequest& request : server().requests().mid(firstRequest)) {
            if (request.method == "PUT" && request.target == user42)
                bodies << QJsonDocument::fromJson(request.body).object();
        }
        return bodies;
    }
    qsizetype userLoads() const
    {
        qsizetype loads = 0;
        for (const RecordedRequest& request : server().requests().mid(firstRequest))
            loads += request.method == "GET" && request.target == user42;
        return loads;
    }
};

// One entry of the record's linked workplaces array; the name is a QJsonValue so a case can pass
// any JSON text.
QJsonObject workplace(const QJsonValue& name, bool isDefault)
{
    return QJsonObject{{"name", name}, {"isDefault", isDefault}};
}

} // namespace

// Checks which workplace is resolved: the record's own one, trimmed, wins. A blank own workplace
// falls back to the first linked entry marked default, trimmed. If that entry's name is blank the
// result is empty, even when a later default has a name. With no default the result is also empty.
TEST_F(GatewayAccountSettingsViewModelTest, ALoadedUserFillsTheFieldsAsStoredWithTheResolvedWorkplace)
{
    const struct {
        const char* name;
        QJsonObject profile;
        QString workplace;
        QString email;
    } cases[] = {
        {"own workplace, trimmed", {{"workplace", " Clinic \n"}, {"email", "a@b.org"}}, "Clinic", "a@b.org"},
        {"blank own workplace: the first default linked one",
         {{"workplace", "  "}, {"workplaces", QJsonArray{workplace("Other", false), workplace(" Lab ", true)}}},
         "Lab", ""},
        {"the first default one is blank: none, whatever follows",
         {{"workplaces", QJsonArray{workplace("  ", true), workplace("Later", true)}}}, "", ""},
        {"no default linked workplace", {{"workplaces", QJsonArray{workplace("Lab", false)}}}, "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case also stores a blank title and a padded last name, to show that loaded text
        // other than the workplace is kept exactly as stored.
        QJsonObject profile = c.profile;
        profile.insert("title", "  ");
        profile.insert("lastName", " Doe ");
        loadUser(profile);
        EXPECT_EQ(model->title(), QStringLiteral("  ")) << "shown exactly as stored";
        EXPECT_EQ(model->lastName(), QStringLiteral(" Doe "));
        // The records carry no firstName, so the field reads as an empty string.
        EXPECT_EQ(model->firstName(), QString());
        EXPECT_EQ(model->workplace(), c.workplace);
        EXPECT_EQ(model->email(), c.email);
        EXPECT_FALSE(model->hasChanges());
    }
}

// A change counts only when the edited text differs from the loaded text after trimming both ends
// and after canonical equivalence. Case and inner text count as differences. canSave follows
// hasChanges in every case.
TEST_F(GatewayAccountSettingsViewModelTest, OnlyAnEditBeyondWhiteSpaceAtTheEndsIsAChange)
{
    // "e" followed by a combining acute accent, which must compare equal to the precomposed letter
    // stored in the record.
    const QString decomposed = QStringLiteral("Rene\u0301");   // the same text as "René" composed
    const struct {
        const char* name;
        void (GatewayAccountSettingsViewModel::*set)(const QString&);
        QString text;
        bool changed;
    } cases[] = {
        {"spaces around the first name", &GatewayAccountSettingsViewModel::setFirstName, " Ren\u00e9 \n", false},
        {"the canonically equivalent name", &GatewayAccountSettingsViewModel::setFirstName, decomposed, false},
        {"another case", &GatewayAccountSettingsViewModel::setFirstName, "ren\u00e9", true},
        {"a blank title stays blank", &GatewayAccountSettingsViewModel::setTitle, " ", false},
        {"a title typed", &GatewayAccountSettingsViewModel::setTitle, "Dr", true},
        {"the resolved workplace with trailing spaces", &GatewayAccountSettingsViewModel::setWorkplace, "Lab  ",
         false},
        {"another workplace", &GatewayAccountSettingsViewModel::setWorkplace, "Clinic", true},
        {"the phone number cleared", &GatewayAccountSettingsViewModel::setPhoneNumber, "", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case reloads the same record, so an edit from the previous case cannot leak in, on
        // top of the cancel at the end.
        loadUser({{"firstName", "Ren\u00e9"},
                  {"title", "  "},
                  {"phoneNumber", "123"},
                  {"workplaces", QJsonArray{workplace("Lab", true)}}});
        model->beginEditing();
        (model.get()->*c.set)(c.text);
        EXPECT_EQ(model->hasChanges(), c.changed);
        EXPECT_EQ(model->canSave(), c.changed);
        // After cancel, each field is back at its loaded value, so hasChanges is false even for
        // the cases that changed something.
        model->cancelEditing();
        EXPECT_FALSE(model->hasChanges()) << "Cancel restores the loaded values";
    }
}

// Checks what a save sends. The padded first name goes out as "Jane" and " Lab " as "Lab". The
// cleared phone number and the unchanged blank title are left out of the body, and the
// never-touched last name is absent. Email is always sent as stored.
TEST_F(GatewayAccountSettingsViewModelTest, ASaveSendsTheEditsTrimmedWithBlankFieldsLeftOutAndTheStoredEmail)
{
    const struct {
        const char* name;
        QJsonObject profile;
        QString email;
    } cases[] = {
        {"with an e-mail", {{"email", "a@b.org"}, {"title", "  "}, {"phoneNumber", "123"}}, "a@b.org"},
        {"without one", {{"title", "  "}, {"phoneNumber", "123"}}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Moves the counting start to this case so updateBodies sees only its own PUT.
        firstRequest = server().requests().size();
        loadUser(c.profile);
        model->beginEditing();
        model->setFirstName(QStringLiteral("  Jane \n"));
        model->setPhoneNumber(QString());
        model->setWorkplace(QStringLiteral(" Lab "));
        ASSERT_TRUE(model->canSave());
        awaitTask(model->save());

        ASSERT_EQ(updateBodies().size(), 1);
        const QJsonObject body = updateBodies().first();
        // When the record has no e-mail, comparing against QJsonValue("") requires the key to be
        // present as an empty string: an absent key would read as Undefined and fail.
        EXPECT_EQ(body.value("Email"), QJsonValue(c.email));
        EXPECT_EQ(body.value("FirstName"), QJsonValue("Jane"));
        EXPECT_EQ(body.value("Workplace"), QJsonValue("Lab"));
        EXPECT_FALSE(body.contains("Title")) << "a blank title is absent, not empty";
        EXPECT_FALSE(body.contains("PhoneNumber"));
        EXPECT_FALSE(body.contains("LastName"));

        // After the save, the fields are taken from the returned record, whose firstName is
        // "Saved", not from the edits.
        EXPECT_EQ(model->firstName(), QStringLiteral("Saved")) << "the fields follow the returned record";
        EXPECT_FALSE(model->isEditing());
        EXPECT_FALSE(model->isSaving());
        EXPECT_EQ(model->successMessage(), GatewayAccountSettingsViewModel::accountUpdatedMessage);
        const QList<RecordedRequest> made = server().requests().mid(firstRequest);
        // Finds the first PUT among this case's requests; when there is none this is made.end()
        // and the check below fails.
        const auto update = std::find_if(made.begin(), made.end(), [](const RecordedRequest& request) {
            return request.method == "PUT";
        });
        // The expiry target must be requested at or after the PUT, not merely somewhere in the
        // case.
        EXPECT_TRUE(std::any_of(update, made.end(), [](const RecordedRequest& request) {
            return request.target == expiry;
        })) << "the session is refreshed after the save";
    }
}

// A 400 with errorCode 900 leaves the typed first name, edit mode and a non-empty error in place,
// and no success message. The exact text is not checked here.
TEST_F(GatewayAccountSettingsViewModelTest, AFailedSaveKeepsTheEditsAndTheEditModeWithTheErrorsText)
{
    loadUser({{"firstName", "Jane"}});
    updateReply = ScriptedReply::json(400, R"({"errorCode":900,"message":"Refused"})");
    model->beginEditing();
    model->setFirstName(QStringLiteral("Janet"));
    awaitTask(model->save());
    EXPECT_TRUE(model->isEditing());
    EXPECT_FALSE(model->isSaving());
    EXPECT_EQ(model->firstName(), QStringLiteral("Janet"));
    ASSERT_TRUE(model->errorMessage());
    EXPECT_FALSE(model->errorMessage()->isEmpty());
    EXPECT_FALSE(model->successMessage());
}

// A forced reload that fails with a 500 while editing must not overwrite the edits or leave the
// loading flag set.
TEST_F(GatewayAccountSettingsViewModelTest, AFailedLoadKeepsTheProfileAndSetsTheError)
{
    loadUser({{"firstName", "Jane"}});
    model->beginEditing();
    model->setFirstName(QStringLiteral("Janet"));
    // Replaces the served record so the reload below fails.
    replies.insert(user42, ScriptedReply::json(500, "{}"));
    awaitTask(model->load(true));
    EXPECT_TRUE(model->errorMessage());
    EXPECT_TRUE(model->isEditing());
    EXPECT_EQ(model->firstName(), QStringLiteral("Janet"));
    EXPECT_FALSE(model->isLoading());
}

// A plain load while another runs sends nothing, while a forced one sends a second GET. A plain
// load keeps an existing success message, and a forced reload clears it.
TEST_F(GatewayAccountSettingsViewModelTest, ALoadWithoutForceDoesNothingWhileOneRunsAndKeepsASuccessSentence)
{
    serveUser({{"firstName", "Jane"}});
    // The task is started and kept pending, so the model is still loading when the next calls
    // arrive.
    QCoro::Task<> first = model->load(false);
    ASSERT_TRUE(model->isLoading());
    // This plain load returns at once, while the first is still in flight.
    awaitTask(model->load(false));
    QCoro::Task<> forced = model->load(true);
    awaitTask(std::move(first));
    awaitTask(std::move(forced));
    EXPECT_EQ(userLoads(), 2) << "the second plain load sent nothing; the forced one did";

    model->setSuccessMessage(QStringLiteral("Password updated successfully."));
    awaitTask(model->load(false));
    EXPECT_EQ(model->successMessage(), QStringLiteral("Password updated successfully."));
    awaitTask(model->load(true));
    EXPECT_FALSE(model->successMessage()) << "Reload removes it";
}

// With no user loaded, beginEditing has no effect and save sends no PUT.
TEST_F(GatewayAccountSettingsViewModelTest, EditingNeedsALoadedUser)
{
    model->beginEditing();
    EXPECT_FALSE(model->isEditing());
    awaitTask(model->save());
    EXPECT_TRUE(updateBodies().isEmpty());
}

// clear() makes a pending load leave no user behind, and a pending save send nothing. After
// clear(), the model shows no user, no success message and no busy flag.
TEST_F(GatewayAccountSettingsViewModelTest, ResultsOfCallsMadeBeforeAClearAreDropped)
{
    serveUser({{"firstName", "Jane"}});
    QCoro::Task<> loading = model->load(false);
    model->clear();
    awaitTask(std::move(loading));
    EXPECT_FALSE(model->hasUser()) << "a load for the signed-out account shows nothing";
    EXPECT_FALSE(model->isLoading());

    loadUser({{"firstName", "Jane"}});
    model->beginEditing();
    model->setFirstName(QStringLiteral("Janet"));
    // The save task is only started; clear() runs before it is awaited, so the check below shows
    // that the PUT never left.
    QCoro::Task<> saving = model->save();
    model->clear();
    awaitTask(std::move(saving));
    EXPECT_TRUE(updateBodies().isEmpty()) << "nothing is sent for the signed-out account";
    EXPECT_FALSE(model->hasUser());
    EXPECT_FALSE(model->successMessage());
    EXPECT_FALSE(model->isSaving());
}

// After the signed-in user id changes, a save made with the old account's edits is refused with
// accountChangedMessage. The edits and edit mode stay, and nothing goes to either account's
// target.
TEST_F(GatewayAccountSettingsViewModelTest, AProfileIsNeverSavedToAnotherSignedInAccount)
{
    loadUser({{"firstName", "Jane"}});
    model->beginEditing();
    model->setFirstName(QStringLiteral("Janet"));
    NetworkSettings::setUserId(7);   // someone else signed in meanwhile
    // User 7's target would answer successfully, so a request sent there would succeed instead of
    // being hidden by the 404 fallback.
    replies.insert("/cloud/api/user/7", ScriptedReply::json(200, "{}"));
    awaitTask(model->save());
    EXPECT_TRUE(updateBodies().isEmpty());
    // No recorded target may be user 7's record.
    for (const QByteArray& target : targets())
        EXPECT_NE(target, QByteArray("/cloud/api/user/7"));
    EXPECT_EQ(model->errorMessage(), GatewayAccountSettingsViewModel::accountChangedMessage);
    EXPECT_TRUE(model->isEditing()) << "the edits stay";
    EXPECT_FALSE(model->isSaving());
}
