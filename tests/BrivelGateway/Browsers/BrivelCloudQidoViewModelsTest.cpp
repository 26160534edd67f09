// The cloud study and series view models against the loopback cloud: the requests they send, the
// rows they make of the replies, and deletion runs with scripted failures.
#include "BrivelGateway/Browsers/BrivelCloudQidoSeriesScreenModel.h"
#include "BrivelGateway/Browsers/BrivelCloudQidoSeriesTableViewModel.h"
#include "BrivelGateway/Browsers/BrivelCloudQidoStudyScreenModel.h"
#include "BrivelGateway/Browsers/BrivelCloudQidoStudyTableViewModel.h"
#include "BrivelGateway/Events/NotificationCenter.h"
#include "BrivelGateway/Events/NotificationNames.h"
#include "BrivelGateway/Log/GatewayLogger.h"

#include "BrivelAPI/Common/NetworkSettings.h"

#include "tests/support/ScriptedAlerts.h"
#include "tests/support/AwaitTask.h"
#include "tests/support/Eventually.h"
#include "tests/support/CloudPeerEnvironment.h"
#include "tests/support/RecordingLogger.h"

#include <QCoreApplication>
#include <QCoro/QCoroSignal>
#include <QJsonDocument>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// Checks the study and series table view models, and their screen models, against a scripted HTTP
// server that all tests share through a global test environment; registering that environment at
// namespace scope has gtest set it up before any test runs. Each test builds a view model with the
// fixture's recording logger, a settable clock and a fixed device id. It then scripts replies on
// the server as queued replies, a handler or a default reply, and awaits the coroutine under test.
// Finally it checks the requests recorded since the fixture's mark, the rows, the error text and
// the logged events. The JSON helpers build the DICOM JSON objects and arrays that the scripted
// replies carry.
const auto* const brivelCloudQidoViewModelsTestEnvironment =
    ::testing::AddGlobalTestEnvironment(new CloudPeerEnvironment(CloudPeerEnvironment::Peer::testServer));

// Every view model here gets a lambda that returns this id, and the deletion test expects it back
// as the DeviceId header of each DELETE.
const QString deviceId = QStringLiteral("device-browser");

// Builds one study object in DICOM JSON with the standard tags for Study Instance UID, Patient
// Name (in the Alphabetic person-name form), Study Date (YYYYMMDD) and Modality. The arguments are
// pasted in unescaped, so they must not contain quotes or backslashes.
QByteArray studyJson(const QByteArray& uid, const QByteArray& name, const QByteArray& date, const QByteArray& modality)
{
    return R"({"0020000D":{"vr":"UI","Value":[")" + uid + R"("]},"00100010":{"vr":"PN","Value":[{"Alphabetic":")" + name +
           R"("}]},"00080020":{"vr":"DA","Value":[")" + date + R"("]},"00080060":{"vr":"CS","Value":[")" + modality +
           R"("]}})";
}

// The number is pasted without quotes because an IS value is a JSON number in this form: "10"
// becomes 10, and that is what lets the series sort numerically.
QByteArray seriesJson(const QByteArray& uid, const QByteArray& number, const QByteArray& modality)
{
    return R"({"0020000E":{"vr":"UI","Value":[")" + uid + R"("]},"00200011":{"vr":"IS","Value":[)" + number +
           R"(]},"00080060":{"vr":"CS","Value":[")" + modality + R"("]}})";
}

// The size check tells whether anything follows the opening bracket, so commas go only between
// objects; an empty list gives "[]".
QByteArray list(const QList<QByteArray>& objects)
{
    QByteArray joined = "[";
    for (const QByteArray& object : objects)
        joined += (joined.size() > 1 ? "," : "") + object;
    return joined + "]";
}

// Maps each row to one string in order, so a whole column can be compared with a single EXPECT_EQ.
template <typename Row, typename Field>
QStringList column(const QList<Row>& rows, Field field)
{
    QStringList values;
    for (const Row& row : rows)
        values << field(row);
    return values;
}

// A missing details map and a missing key both give an empty string, so an absent detail fails the
// comparison instead of crashing.
QString detail(const GatewayLogEvent& event, const char* key)
{
    return event.details.value_or(QMap<QString, QString>()).value(QString::fromLatin1(key));
}

class BrivelCloudQidoViewModelsTest : public ::testing::Test {
protected:
    // The server outlives each test, so the handler is cleared and the current request count is
    // marked; sent() then sees only this test's traffic.
    void SetUp() override
    {
        server.setHandler({});
        m_firstRequest = server.requests().size();
        NetworkSettings::setToken(QStringLiteral("browser-token"));
    }
    // Clearing again here matters because some handlers capture test locals by reference and must
    // not run after those locals are gone.
    void TearDown() override { server.setHandler({}); }
    QList<RecordedRequest> sent() const { return server.requests().mid(m_firstRequest); }
    // Moves the mark forward, so requests from a setup query drop out of later checks.
    void restartRecording() { m_firstRequest = server.requests().size(); }
    // Renders each request as "METHOD path" with the query string cut off, so paths compare
    // exactly whatever query parameters a fetch carries.
    QList<QByteArray> sentLines() const
    {
        QList<QByteArray> lines;
        for (const RecordedRequest& request : sent())
            lines << request.method + " " + request.target.split('?').first();
        return lines;
    }

    ApiTestServer& server = CloudPeerEnvironment::server();
    RecordingLogger logger;
    // Sunday 1 March 2026, 10:00 local time.
    QDateTime clockTime{QDate(2026, 3, 1), QTime(10, 0)};
    // The lambda reads clockTime on every call, so a test can move time forward between runs and
    // see the new value recorded.
    BrivelCloudBrowser::Clock clock = [this] { return clockTime; };

private:
    qsizetype m_firstRequest = 0;
};

} // namespace

TEST_F(BrivelCloudQidoViewModelsTest, AQueryTurnsTheFiltersIntoTheRequestAndTheReplyIntoSortedRows)
{
    BrivelCloudQidoStudyTableViewModel model(logger, clock, [] { return deviceId; });
    BrivelCloudQidoStudyFilters filters = model.filters();
    // The padded patient ID checks trimming: the target must hold "P-7&", with the value ending
    // right before the next parameter.
    filters.patientIDFilter = QStringLiteral("  P-7 ");
    // A whitespace-only accession number counts as no filter, so its tag must not appear at all.
    filters.accessionNumberFilter = QStringLiteral("   ");
    // Yesterday is resolved against the injected clock; here it crosses a month boundary.
    filters.studyDateFilterMode = BrivelCloudStudyDateFilterMode::yesterday;
    filters.patientBirthDateFilter = QDateTime(QDate(1970, 5, 6), QTime(12, 0));   // not used: switched off
    model.setFilters(filters);
    // The reply lists the older study first and adds one study with only a name, which lets the
    // checks show sorting and the placeholders for missing values.
    server.enqueue(ScriptedReply::dicomJson(200, list({studyJson("1.1", "Old^Study", "20240101", "MR"),
                                                       studyJson("1.2", "New^Study", "20260201", "CT"),
                                                       R"({"00100010":{"vr":"PN","Value":[{"Alphabetic":"No^Uid"}]}})"})));

    // awaitTask spins the event loop until the coroutine finishes, so the HTTP exchange completes
    // inside this call.
    awaitTask(model.runQuery(QStringLiteral("manual_query_button")));

    ASSERT_EQ(sent().size(), 1);
    const QByteArray target = sent().first().target;
    EXPECT_TRUE(target.contains("00100020=P-7&")) << target.constData();
    EXPECT_TRUE(target.contains("00080020=20260228&")) << target.constData();   // the last day of February
    // Neither the blank accession number nor the switched-off birth date filter may add its tag to
    // the request.
    EXPECT_FALSE(target.contains("00080050")) << target.constData();
    EXPECT_FALSE(target.contains("00100030")) << target.constData();
    // The row without a UID still counts; allRows keeps every object the reply held.
    EXPECT_EQ(model.allRows().size(), 3);
    // Newest first; the row without a date last.
    EXPECT_EQ(column(model.filteredRows(), [](const auto& row) { return row.patientName; }),
              (QStringList{QStringLiteral("New Study"), QStringLiteral("Old Study"), QStringLiteral("No Uid")}));
    // Caret-separated name parts are shown with spaces ("New^Study" becomes "New Study"), and the
    // study lacking a UID shows "--" as its UID text.
    EXPECT_EQ(model.filteredRows().last().studyInstanceUID, QStringLiteral("--"));
    EXPECT_EQ(model.lastUpdatedAt(), clockTime);
    EXPECT_FALSE(model.lastError());
    EXPECT_TRUE(model.hasExecutedQuery());
    // A successful fetch logs exactly two events, the start and the success.
    EXPECT_EQ(logger.actions(),
              (QStringList{QStringLiteral("brivel_cloud_qido_fetch_started"), QStringLiteral("brivel_cloud_qido_fetch_succeeded")}));
    const GatewayLogEvent succeeded = logger.events().last();
    EXPECT_EQ(detail(succeeded, "trigger"), QStringLiteral("manual_query_button"));
    EXPECT_EQ(detail(succeeded, "rows_total"), QStringLiteral("3"));
    EXPECT_EQ(succeeded.category, GatewayLogCategory::brivelCloud);
    // The shared correlation id ties the start and the success to the same fetch.
    EXPECT_EQ(succeeded.correlationId, logger.events().first().correlationId);

    // Search: trimmed, any case, over the display texts; "--" finds the row with missing texts.
    const struct {
        const char* search;
        int found;
    } searches[] = {{"   ", 3}, {"ct", 1}, {"STUDY", 2}, {"--", 3}, {"1.2", 1}, {"nothing", 0}};
    for (const auto& c : searches) {
        // Names the search text in any failure message from this iteration.
        SCOPED_TRACE(c.search);
        model.setSearchText(QString::fromUtf8(c.search));
        EXPECT_EQ(model.filteredRows().size(), c.found);
    }
    model.setSearchText({});
    // Ascending by name puts "New Study" before "No Uid" ('e' < 'o'), and "Old Study" comes last.
    model.setSortOrder({{BrivelCloudQidoStudyTableViewModel::Field::patientName, Qt::AscendingOrder}});
    EXPECT_EQ(model.filteredRows().first().patientName, QStringLiteral("New Study"));

    // A failed query keeps the rows, shows the error and still notes the time.
    clockTime = clockTime.addSecs(60);
    server.enqueue(ScriptedReply::json(500, R"({"message":"Internal failure"})"));
    awaitTask(model.runQuery(QStringLiteral("filter_submit")));
    // The failed run leaves the 3 rows from the earlier success in place.
    EXPECT_EQ(model.allRows().size(), 3);
    EXPECT_TRUE(model.lastError());
    EXPECT_EQ(model.lastUpdatedAt(), clockTime);
    EXPECT_EQ(logger.events().last().action, GatewayLogAction::brivelCloudQidoFetchFailed);
    EXPECT_TRUE(logger.events().last().error);

    // Sign-out: results go, the filters stay.
    model.setSearchText(QStringLiteral("ct"));
    // Models sign-out: the rows, the search text, the executed flag and the error are all reset.
    model.clearResults();
    EXPECT_TRUE(model.allRows().isEmpty());
    EXPECT_TRUE(model.filteredRows().isEmpty());
    EXPECT_EQ(model.searchText(), QString());
    EXPECT_FALSE(model.hasExecutedQuery());
    EXPECT_FALSE(model.lastError());
    // The filters keep the raw, untrimmed patient ID; trimming happens only when the request is
    // built.
    EXPECT_EQ(model.filters().patientIDFilter, QStringLiteral("  P-7 "));
}

TEST_F(BrivelCloudQidoViewModelsTest, OnlyOneQueryRunsAtATime)
{
    BrivelCloudQidoStudyTableViewModel model(logger, clock, [] { return deviceId; });
    ScriptedReply slow = ScriptedReply::dicomJson(200, "[]");
    // The 200 ms delay keeps the first request in flight while the second call is made.
    slow.delay = std::chrono::milliseconds(200);
    server.enqueue(slow);
    // The task is started but not awaited, and runQuery must already report loading before its
    // first suspension.
    QCoro::Task<> first = model.runQuery(QStringLiteral("manual_query_button"));
    EXPECT_TRUE(model.isLoading());
    // The second call returns while the first is still loading, sending nothing and logging no
    // start.
    awaitTask(model.runQuery(QStringLiteral("manual_query_button")));
    awaitTask(std::move(first));
    EXPECT_EQ(sent().size(), 1);
    EXPECT_EQ(logger.eventsOf(GatewayLogAction::brivelCloudQidoFetchStarted).size(), 1);
    EXPECT_FALSE(model.isLoading());
}

TEST_F(BrivelCloudQidoViewModelsTest, StudiesAreDeletedOneByOneAndEveryFailureIsCounted)
{
    BrivelCloudQidoStudyTableViewModel model(logger, clock, [] { return deviceId; });
    server.enqueue(ScriptedReply::dicomJson(
        200, list({studyJson("1.1", "A", "20260101", "CT"), studyJson("1.2", "B", "20260102", "CT"),
                   studyJson("1.3", "C", "20260103", "CT")})));
    awaitTask(model.runQuery(QStringLiteral("manual_query_button")));
    // Drops the setup query's events and requests, so the counts below cover only the deletion
    // run.
    logger.clear();
    restartRecording();

    // The second deletion fails; the search after the run fails too.
    server.setHandler([](const RecordedRequest& request) {
        if (request.method == "DELETE")
            return request.target.endsWith("/1.2") ? ScriptedReply::json(404, R"({"message":"gone"})")
                                                   : ScriptedReply::json(200, "{}");
        return ScriptedReply::json(503, R"({"message":"busy"})");
    });
    QList<BrivelCloudQidoStudyRow> selected = model.allRows();
    // Four selected rows, but the padded copy of 1.1 trims to the same UID, so 3 deletions are
    // requested. The log details selected_rows=4 and requested_delete_count=3 show this.
    selected << selected.first();   // twice, as when the same study shows twice
    selected.first().studyInstanceUIDRaw = QStringLiteral(" 1.1 ");
    awaitTask(model.deleteSelectedStudies(selected));

    // Deletions go one at a time in selection order, and a single fetch follows them.
    EXPECT_EQ(sentLines(), (QList<QByteArray>{"DELETE /cloud/studies/1.1", "DELETE /cloud/studies/1.2",
                                             "DELETE /cloud/studies/1.3", "GET /cloud/studies"}));
    for (const RecordedRequest& request : sent().mid(0, 3))
        EXPECT_EQ(request.header("DeviceId"), deviceId.toUtf8());
    // What was deleted has left the table although the search after it failed.
    ASSERT_EQ(model.allRows().size(), 1);
    EXPECT_EQ(model.allRows().first().studyInstanceUIDRaw, QStringLiteral("1.2"));
    ASSERT_TRUE(model.lastError());
    // The summary keeps the 404 from the failed item; the later failed fetch does not replace the
    // message.
    EXPECT_TRUE(model.lastError()->startsWith(QStringLiteral("Deleted 2 of 3 selected studies. 1 failed. Last error: ")))
        << model.lastError()->toStdString();
    EXPECT_TRUE(model.lastError()->contains(QStringLiteral("404")));
    EXPECT_FALSE(model.isDeleting());

    const QList<GatewayLogEvent> started = logger.eventsOf(GatewayLogAction::brivelCloudDeleteBatchStarted);
    ASSERT_EQ(started.size(), 1);
    EXPECT_EQ(detail(started.first(), "selected_rows"), QStringLiteral("4"));
    EXPECT_EQ(detail(started.first(), "requested_delete_count"), QStringLiteral("3"));
    const QList<GatewayLogEvent> completed = logger.eventsOf(GatewayLogAction::brivelCloudDeleteBatchCompleted);
    ASSERT_EQ(completed.size(), 1);
    // Partial success still completes the batch, but at warning level.
    EXPECT_EQ(completed.first().outcome, GatewayLogOutcome::completed);
    EXPECT_EQ(completed.first().level, GatewayLogLevel::warning);
    EXPECT_EQ(detail(completed.first(), "failed_count"), QStringLiteral("1"));
    // Failed UIDs are logged only as their SHA-256 hex.
    EXPECT_EQ(detail(completed.first(), "failed_study_instance_uids"), GatewayLogger::sha256Hex(QStringLiteral("1.2")));
    const QList<GatewayLogEvent> postDelete = logger.eventsOf(GatewayLogAction::brivelCloudQidoFetchStarted);
    ASSERT_EQ(postDelete.size(), 1);
    EXPECT_EQ(detail(postDelete.first(), "trigger"), QStringLiteral("post_delete"));
    // The fetch after the run logs its own start with its own trigger and correlation id.
    EXPECT_NE(postDelete.first().correlationId, started.first().correlationId);
    // No UID reaches the log in clear.
    for (const GatewayLogEvent& event : logger.events()) {
        const QByteArray line = event.toJsonLine();
        // The leading quote matches a JSON string value that begins with a raw UID; hex hashes
        // cannot match this.
        EXPECT_FALSE(line.contains("\"1.1") || line.contains("\"1.2") || line.contains("\"1.3")) << line.constData();
    }
}

TEST_F(BrivelCloudQidoViewModelsTest, SelectionsWithoutUsableUidsSendNothingTheyShouldNot)
{
    BrivelCloudQidoStudyTableViewModel model(logger, clock, [] { return deviceId; });
    // A row built from an empty object, given a whitespace-only UID that trims to empty.
    BrivelCloudQidoStudyRow blank = BrivelCloudQidoStudyRow::fromDicomJson({});
    blank.studyInstanceUIDRaw = QStringLiteral("  ");
    awaitTask(model.deleteSelectedStudies({blank}));
    EXPECT_EQ(model.lastError(), QStringLiteral("Selected rows do not contain valid Study UID values."));
    EXPECT_TRUE(sent().isEmpty());
    // With no usable UID the whole batch fails at once: one event, no request and no fetch after
    // it.
    ASSERT_EQ(logger.events().size(), 1);
    EXPECT_EQ(logger.events().first().action, GatewayLogAction::brivelCloudDeleteBatchFailed);
    EXPECT_EQ(detail(logger.events().first(), "reason"), QStringLiteral("no_valid_study_uid"));
    EXPECT_FALSE(model.isDeleting());

    // A UID of other characters is a failed item, never a path.
    logger.clear();
    // Gives the fetch after the run an empty list to return.
    server.setDefaultReply(ScriptedReply::dicomJson(200, "[]"));
    BrivelCloudQidoStudyRow crafted = blank;
    // Not empty after trimming, so the batch goes ahead, but the UID fails the per-item check
    // instead of being put into a path.
    crafted.studyInstanceUIDRaw = QStringLiteral("1.2/../../users");
    awaitTask(model.deleteSelectedStudies({crafted}));
    // Restores the default so later tests do not inherit the empty list.
    server.setDefaultReply(ScriptedReply::json(200, "{}"));
    EXPECT_EQ(sentLines(), (QList<QByteArray>{"GET /cloud/studies"}));
    EXPECT_EQ(logger.eventsOf(GatewayLogAction::brivelCloudDeleteStudyFailed).size(), 1);
    const QList<GatewayLogEvent> failed = logger.eventsOf(GatewayLogAction::brivelCloudDeleteBatchFailed);
    ASSERT_EQ(failed.size(), 1);
    // When nothing was deleted the batch is logged as failed at error level, unlike the warning
    // for partial success.
    EXPECT_EQ(failed.first().level, GatewayLogLevel::error);
    EXPECT_TRUE(model.lastError()->startsWith(QStringLiteral("Deleted 0 of 1 selected studies. 1 failed. Last error: ")));
}

TEST_F(BrivelCloudQidoViewModelsTest, TheSeriesOfAStudyAreListedByNumberAndDeletedOneByOne)
{
    BrivelCloudQidoStudyRow studyRow = BrivelCloudQidoStudyRow::fromDicomJson(
        QJsonDocument::fromJson(studyJson("1.9", "A", "20260101", "CT")).object());
    BrivelCloudQidoSeriesTableViewModel model(BrivelCloudSeriesStudyContext::of(studyRow), logger, clock,
                                              [] { return deviceId; });
    // Numbers 10, 2 and 1 come in that order, and a fourth object has only a modality, so it has
    // no UID and no number.
    const QByteArray threeSeries = list({seriesJson("1.9.10", "10", "CT"), seriesJson("1.9.2", "2", "MR"),
                                         seriesJson("1.9.1", "1", "CT"), R"({"00080060":{"vr":"CS","Value":["SR"]}})"});
    server.enqueue(ScriptedReply::dicomJson(200, threeSeries));
    awaitTask(model.refresh(QStringLiteral("sheet_open")));
    ASSERT_EQ(sent().size(), 1);
    // The series query is scoped to the study's UID in the path.
    EXPECT_TRUE(sent().first().target.startsWith("/cloud/studies/1.9/series?"));
    // Sorted as numbers (1, 2, 10, whereas text order would put 10 before 2), with the missing
    // number shown as "--" and placed last.
    EXPECT_EQ(column(model.filteredRows(), [](const auto& row) { return row.seriesNumberDisplay; }),
              (QStringList{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("10"), QStringLiteral("--")}));
    model.setSearchText(QStringLiteral("mr"));
    EXPECT_EQ(model.filteredRows().size(), 1);
    model.setSearchText({});

    // Two of three fail; the fetch after the run is logged with its own trigger.
    logger.clear();
    restartRecording();
    // Only the DELETE for 1.9.1 succeeds; the fetch returns the two other series.
    server.setHandler([&](const RecordedRequest& request) {
        if (request.method == "DELETE")
            return request.target.endsWith("/1.9.1") ? ScriptedReply::json(200, "{}")
                                                     : ScriptedReply::json(500, R"({"message":"no"})");
        return ScriptedReply::dicomJson(200, list({seriesJson("1.9.10", "10", "CT"), seriesJson("1.9.2", "2", "MR")}));
    });
    // allRows keeps reply order, which is why the deletes are 1.9.10, 1.9.2, 1.9.1. The row
    // without a UID is left out, so 3 requests go and the summary counts 3.
    awaitTask(model.deleteSelectedSeries(model.allRows()));
    EXPECT_EQ(sentLines(), (QList<QByteArray>{"DELETE /cloud/studies/1.9/series/1.9.10",
                                             "DELETE /cloud/studies/1.9/series/1.9.2",
                                             "DELETE /cloud/studies/1.9/series/1.9.1", "GET /cloud/studies/1.9/series"}));
    // The list now holds the fetch result of two series.
    EXPECT_EQ(model.allRows().size(), 2);
    ASSERT_TRUE(model.lastError());
    EXPECT_TRUE(model.lastError()->startsWith(QStringLiteral("Deleted 1 of 3 selected series. 2 failed. Last error: ")));
    const QList<GatewayLogEvent> completed = logger.eventsOf(GatewayLogAction::brivelCloudSeriesDeleteBatchCompleted);
    ASSERT_EQ(completed.size(), 1);
    EXPECT_EQ(completed.first().outcome, GatewayLogOutcome::completed);
    // The study UID in series batch events is hashed as well.
    EXPECT_EQ(detail(completed.first(), "study_instance_uid"), GatewayLogger::sha256Hex(QStringLiteral("1.9")));
    const QList<GatewayLogEvent> fetches = logger.eventsOf(GatewayLogAction::brivelCloudSeriesFetchStarted);
    ASSERT_EQ(fetches.size(), 1);
    EXPECT_EQ(detail(fetches.first(), "trigger"), QStringLiteral("post_series_delete"));
}

TEST_F(BrivelCloudQidoViewModelsTest, AStudyWithoutUidIsNeverAskedForItsSeries)
{
    // A context made from a study without a UID.
    BrivelCloudQidoSeriesTableViewModel model(BrivelCloudSeriesStudyContext::of(BrivelCloudQidoStudyRow::fromDicomJson({})),
                                              logger, clock, [] { return deviceId; });
    // With no study UID, refresh sends nothing and sets the fixed message.
    awaitTask(model.refresh(QStringLiteral("sheet_open")));
    EXPECT_TRUE(sent().isEmpty());
    EXPECT_EQ(model.lastError(), BrivelCloudQidoSeriesTableViewModel::noStudyUidMessage);
    BrivelCloudQidoSeriesRow noUid = BrivelCloudQidoSeriesRow::fromDicomJson({});
    // With no series UID either, deletion stops before any request.
    awaitTask(model.deleteSelectedSeries({noUid}));
    EXPECT_EQ(model.lastError(), QStringLiteral("Selected rows do not contain valid Series UID values."));
    EXPECT_TRUE(sent().isEmpty());
}

TEST_F(BrivelCloudQidoViewModelsTest, TheScreenAsksThreeTimesAndDeletesTheWholeSelectionEvenWhenHidden)
{
    NotificationCenter notifications;
    bool signedIn = true;
    int signInRequests = 0;
    BrivelCloudQidoStudyTableViewModel viewModel(logger, clock, [] { return deviceId; });
    // The screen reads sign-in state through the first lambda on each check and reports sign-in
    // requests through the second.
    BrivelCloudQidoStudyScreenModel screen(viewModel, notifications, [&] { return signedIn; },
                                          [&] { ++signInRequests; });
    EXPECT_EQ(screen.statusText(), QStringLiteral("Set filters and click Query to load Brivel Cloud studies."));
    EXPECT_TRUE(screen.isDeleteDisabled());
    EXPECT_FALSE(screen.isQueryDisabled());

    server.enqueue(ScriptedReply::dicomJson(
        200, list({studyJson("2.1", "Ann", "20260101", "CT"), studyJson("2.2", "Bob", "20260102", "MR"),
                   studyJson("2.3", "Cid", "20260103", "MR"), studyJson("2.4", "Dan", "20260104", "US")})));
    // A stale selection set before the query.
    screen.setSelectedStudyIDs({QStringLiteral("stale")});
    // startQuery clears the selection before loading.
    awaitTask(screen.startQuery(QStringLiteral("manual_query_button")));
    EXPECT_TRUE(screen.selectedStudyIDs().isEmpty()) << "a query starts with an empty selection";
    EXPECT_TRUE(screen.statusText().startsWith(QStringLiteral("Last refresh: ")));

    screen.setSelectedStudyIDs({QStringLiteral("2.1"), QStringLiteral("2.2"), QStringLiteral("2.3")});
    viewModel.setSearchText(QStringLiteral("ann"));   // hides two of the three
    // The count is of the selection, not of the visible rows.
    EXPECT_EQ(screen.selectedCountText(), QStringLiteral("3 selected"));

    // Cancel at any step deletes nothing; Continue opens the next alert only on a later turn.
    screen.requestDelete();
    // requestDelete opens the first step synchronously, and its message counts the selection.
    ASSERT_EQ(screen.deleteConfirmationStep(), DeleteConfirmationStep::first);
    EXPECT_EQ(screen.deleteConfirmationAlert(DeleteConfirmationStep::first).message,
              QStringLiteral("You selected 3 studies. Continue to the next confirmation."));
    // Cancelling clears the step, so the next request starts again at the first alert.
    screen.cancelDeleteConfirmation();
    EXPECT_FALSE(screen.deleteConfirmationStep());
    screen.requestDelete();
    for (const DeleteConfirmationStep next : {DeleteConfirmationStep::second, DeleteConfirmationStep::third}) {
        // Advancing closes the current alert right away and opens the next one only on a later
        // event loop turn.
        screen.advanceDeleteConfirmation(next);
        EXPECT_FALSE(screen.deleteConfirmationStep()) << "the current alert closes first";
        // Runs the queued opening of the next step.
        QCoreApplication::processEvents();
        EXPECT_EQ(screen.deleteConfirmationStep(), next);
    }
    EXPECT_EQ(screen.deleteConfirmationAlert(DeleteConfirmationStep::third).message,
              QStringLiteral("This action is permanent. Delete 3 selected studies now?"));
    // Three confirmations sent nothing; the only request is the query.
    EXPECT_TRUE(sent().size() == 1);

    server.setHandler([](const RecordedRequest& request) {
        return request.method == "DELETE" ? ScriptedReply::json(200, "{}")
                                          : ScriptedReply::dicomJson(200, list({studyJson("2.4", "Dan", "20260104", "US")}));
    });
    // All three selected studies are deleted, in selection order, including the two the search
    // hides.
    awaitTask(screen.deleteSelectedRows());
    QList<QByteArray> deletes;
    for (const RecordedRequest& request : sent()) {
        if (request.method == "DELETE")
            deletes << request.target;
    }
    EXPECT_EQ(deletes, (QList<QByteArray>{"/cloud/studies/2.1", "/cloud/studies/2.2", "/cloud/studies/2.3"}));
    EXPECT_TRUE(screen.selectedStudyIDs().isEmpty());
    EXPECT_FALSE(viewModel.lastError());

    // Signing out drops the selection, the rows and the series sheet, and disables everything.
    viewModel.setSearchText({});
    screen.setSelectedStudyIDs({QStringLiteral("2.4")});
    // Opens a series sheet, so the sign-out below can be seen to close it.
    screen.presentSeries(viewModel.allRows().first());
    signedIn = false;
    // The notification makes the screen re-read signedIn, so the flag must change first.
    notifications.post(NotificationNames::authStateChanged);
    EXPECT_TRUE(viewModel.allRows().isEmpty());
    EXPECT_TRUE(screen.selectedStudyIDs().isEmpty());
    EXPECT_FALSE(screen.presentedSeriesStudy());
    EXPECT_EQ(screen.statusText(), QStringLiteral("Sign in to load Brivel Cloud studies."));
    EXPECT_TRUE(screen.isQueryDisabled());
    EXPECT_TRUE(screen.isDeleteDisabled());
    screen.requestDelete();
    EXPECT_FALSE(screen.deleteConfirmationStep());
    // Marks the count, so the blocked query below can be checked.
    const qsizetype before = sent().size();
    awaitTask(screen.startQuery(QStringLiteral("manual_query_button")));
    EXPECT_EQ(sent().size(), before) << "no query while signed out";
    screen.requestSignIn();
    EXPECT_EQ(signInRequests, 1);

    // Signed in again: the hint, no rows, no query of its own.
    signedIn = true;
    // Signing back in shows the hint but does not query on its own.
    notifications.post(NotificationNames::authStateChanged);
    EXPECT_EQ(screen.statusText(), QStringLiteral("Set filters and click Query to load Brivel Cloud studies."));
    EXPECT_EQ(sent().size(), before);
}

// The series sheet's screen: three alerts before a deletion of the whole selection, each able to stop
// it; the status, the empty state and the gates follow the sign-in and the loads.
TEST_F(BrivelCloudQidoViewModelsTest, TheSeriesScreenAsksThreeTimesThroughTheAlertsBeforeDeleting)
{
    NotificationCenter notifications;
    // Answers the alerts from a scripted list and records each one shown; in the stops table 0
    // continues and 1 cancels.
    ScriptedAlerts alerts;
    bool signedIn = false;
    int signInRequests = 0;
    const BrivelCloudQidoStudyRow studyRow = BrivelCloudQidoStudyRow::fromDicomJson(
        QJsonDocument::fromJson(studyJson("3.1", "A", "20260101", "CT")).object());
    BrivelCloudQidoSeriesTableViewModel viewModel(BrivelCloudSeriesStudyContext::of(studyRow), logger, clock,
                                                  [] { return deviceId; });
    BrivelCloudQidoSeriesScreenModel screen(viewModel, alerts, notifications, [&] { return signedIn; },
                                           [&] { ++signInRequests; });
    using Empty = BrivelCloudQidoSeriesScreenModel::EmptyStateKind;

    // Appearing while signed out loads nothing.
    screen.appeared();
    EXPECT_TRUE(sent().isEmpty()) << "signed out: nothing loads";
    EXPECT_EQ(screen.statusText(), QStringLiteral("Sign in to load Brivel Cloud series."));
    EXPECT_TRUE(screen.isRefreshDisabled());
    screen.requestSignIn();
    EXPECT_EQ(signInRequests, 1);

    // Queued before the notification, because the sign-in starts the load.
    server.enqueue(ScriptedReply::dicomJson(200, list({seriesJson("3.1.1", "1", "CT"), seriesJson("3.1.2", "2", "MR")})));
    signedIn = true;
    notifications.post(NotificationNames::authStateChanged);   // the sign-in loads the series
    // Loading is already set when post returns, before any reply arrives.
    ASSERT_TRUE(viewModel.isLoading());
    EXPECT_EQ(screen.emptyStateKind(), Empty::loading);
    EXPECT_EQ(screen.emptyStateText(), QStringLiteral("Loading Brivel Cloud series…"));
    // eventually runs the event loop until the predicate holds or it gives up.
    ASSERT_TRUE(eventually([&] { return !viewModel.isLoading(); }));
    // No empty state, because rows are present.
    EXPECT_FALSE(screen.emptyStateKind());
    EXPECT_TRUE(screen.statusText().startsWith(QStringLiteral("Last refresh: ")));
    EXPECT_TRUE(screen.isDeleteDisabled()) << "nothing selected";

    screen.setSelectedSeriesIDs({QStringLiteral("3.1.1"), QStringLiteral("3.1.2")});
    viewModel.setSearchText(QStringLiteral("mr"));   // hides one of the two
    // The hidden MR row still counts towards the selection.
    EXPECT_EQ(screen.selectedCountText(), QStringLiteral("2 selected"));
    const struct {
        const char* name;
        QList<int> answers;
        int alertsShown;
    } stops[] = {
        {"cancelled at the first", {1}, 1},
        {"cancelled at the second", {0, 1}, 2},
        {"cancelled at the third", {0, 0, 1}, 3},
    };
    for (const auto& c : stops) {
        SCOPED_TRACE(c.name);
        alerts.shown.clear();
        alerts.answers = c.answers;
        // The alerts run synchronously inside requestDelete, so the number shown is known right
        // after it.
        screen.requestDelete();
        EXPECT_EQ(alerts.shown.size(), c.alertsShown);
        EXPECT_EQ(alerts.shown.first().informativeText,
                  QStringLiteral("You selected 2 series. Continue to the next confirmation."));
        // The single request is the earlier load.
        EXPECT_EQ(sent().size(), 1) << "nothing deleted";
    }

    server.setHandler([](const RecordedRequest& request) {
        return request.method == "DELETE" ? ScriptedReply::json(200, "{}") : ScriptedReply::dicomJson(200, "[]");
    });
    alerts.shown.clear();
    alerts.answers = {0, 0, 0};
    screen.requestDelete();
    ASSERT_EQ(alerts.shown.size(), 3);
    EXPECT_EQ(alerts.shown.last().informativeText, QStringLiteral("This action is permanent. Delete 2 selected series now?"));
    // After the third Continue, deletion runs asynchronously; wait until it ends and the selection
    // is cleared.
    ASSERT_TRUE(eventually([&] { return !viewModel.isDeleting() && screen.selectedSeriesIDs().isEmpty(); }));
    QList<QByteArray> deletes;
    for (const RecordedRequest& request : sent()) {
        if (request.method == "DELETE")
            deletes << request.target;
    }
    EXPECT_EQ(deletes, (QList<QByteArray>{"/cloud/studies/3.1/series/3.1.1", "/cloud/studies/3.1/series/3.1.2"}))
        << "the hidden row too";
    viewModel.setSearchText({});
    // The fetch after deletion returned an empty list, so with the search cleared the state is
    // nothing found.
    EXPECT_EQ(screen.emptyStateKind(), Empty::nothingFound);
    EXPECT_EQ(screen.emptyStateText(), QStringLiteral("No Brivel Cloud series found."));

    server.setHandler([](const RecordedRequest&) { return ScriptedReply::json(500, R"({"message":"no"})"); });
    // Every request now fails with 500.
    screen.refresh();
    ASSERT_TRUE(eventually([&] { return !viewModel.isLoading(); }));
    EXPECT_TRUE(screen.hasFailed());
    EXPECT_EQ(screen.emptyStateKind(), Empty::failed) << "a failed load never says that nothing was found";
    // On failure the status shows the view model's error text itself.
    EXPECT_EQ(screen.statusText(), *viewModel.lastError());

    signedIn = false;
    // The gates read signedIn on each check, with no notification needed.
    EXPECT_TRUE(screen.isDeleteDisabled());
    EXPECT_TRUE(screen.isRefreshDisabled());
}

TEST_F(BrivelCloudQidoViewModelsTest, SeriesUidsThatAreNoDicomUidsNeverReachAPathAndAreLoggedByTheirHash)
{
    // Gives the fetch after each run an empty list.
    server.setDefaultReply(ScriptedReply::dicomJson(200, "[]"));
    const struct {
        const char* name;
        const char* study;
        const char* series;
        bool fetchSent;
    } cases[] = {
        {"a series UID that climbs the path", "1.9", "1.9.1/../../2", true},
        {"a series UID with a query", "1.9", "1.9.1?all=1", true},
        {"a series UID over 64 characters", "1.9",
         "1.2345678901234567890123456789012345678901234567890123456789012345", true},
        {"a study UID with a slash", "1.9/2", "1.9.1", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        logger.clear();
        restartRecording();
        // A context built directly, so the study UID can be malformed too.
        BrivelCloudSeriesStudyContext study;
        study.studyInstanceUIDRaw = QString::fromUtf8(c.study);
        BrivelCloudQidoSeriesTableViewModel model(study, logger, clock, [] { return deviceId; });
        BrivelCloudQidoSeriesRow row;
        row.seriesInstanceUIDRaw = QString::fromUtf8(c.series);
        // Each invalid UID must become one failed item, never a path.
        awaitTask(model.deleteSelectedSeries({row}));

        for (const QByteArray& line : sentLines())
            EXPECT_FALSE(line.startsWith("DELETE")) << line.constData();
        // A fetch follows the run unless the study UID itself is invalid, and in that case no
        // request goes at all.
        EXPECT_EQ(sentLines().size(), c.fetchSent ? 1 : 0) << "the fetch after the run, unless the study is no UID";
        ASSERT_TRUE(model.lastError());
        EXPECT_TRUE(model.lastError()->startsWith(QStringLiteral("Deleted 0 of 1 selected series. 1 failed. Last error: ")));
        const QList<GatewayLogEvent> failed = logger.eventsOf(GatewayLogAction::brivelCloudSeriesDeleteItemFailed);
        ASSERT_EQ(failed.size(), 1);
        // Both UIDs are hashed from their raw, invalid values.
        EXPECT_EQ(detail(failed.first(), "series_instance_uid"), GatewayLogger::sha256Hex(row.seriesInstanceUIDRaw));
        EXPECT_EQ(detail(failed.first(), "study_instance_uid"), GatewayLogger::sha256Hex(study.studyInstanceUIDRaw));
        EXPECT_TRUE(failed.first().error);
        for (const GatewayLogEvent& event : logger.events()) {
            const QByteArray line = event.toJsonLine();
            // Neither raw value may appear in any event; the study is matched in quotes as a whole
            // JSON value.
            EXPECT_FALSE(line.contains(QByteArray(c.series)) || line.contains("\"" + QByteArray(c.study) + "\""))
                << line.constData();
        }
        if (!c.fetchSent) {
            // The skipped fetch is still logged as failed.
            EXPECT_EQ(logger.eventsOf(GatewayLogAction::brivelCloudSeriesFetchFailed).size(), 1);
        }
    }
    // Restores the default reply for later tests.
    server.setDefaultReply(ScriptedReply::json(200, "{}"));
}

TEST_F(BrivelCloudQidoViewModelsTest, DeletedSeriesLeaveTheListWhenTheFetchAfterThemFails)
{
    BrivelCloudSeriesStudyContext study;
    study.studyInstanceUIDRaw = QStringLiteral("1.9");
    BrivelCloudQidoSeriesTableViewModel model(study, logger, clock, [] { return deviceId; });
    server.enqueue(ScriptedReply::dicomJson(200, list({seriesJson("1.9.1", "1", "CT"), seriesJson("1.9.2", "2", "CT")})));
    awaitTask(model.refresh(QStringLiteral("sheet_open")));
    ASSERT_EQ(model.allRows().size(), 2);

    // Deletions succeed, and the fetch after them gets 503.
    server.setHandler([](const RecordedRequest& request) {
        return request.method == "DELETE" ? ScriptedReply::json(200, "{}")
                                          : ScriptedReply::json(503, R"({"message":"busy"})");
    });
    awaitTask(model.deleteSelectedSeries({model.allRows().first()}));
    ASSERT_EQ(model.allRows().size(), 1);
    EXPECT_EQ(model.allRows().first().seriesInstanceUIDRaw, QStringLiteral("1.9.2"));
    EXPECT_EQ(model.filteredRows().size(), 1);
    // Only deletion failures set the error; the failed fetch after them does not.
    EXPECT_FALSE(model.lastError()) << "every deletion succeeded";
    EXPECT_EQ(logger.eventsOf(GatewayLogAction::brivelCloudSeriesFetchFailed).size(), 1);
}

TEST_F(BrivelCloudQidoViewModelsTest, DeletedStudiesLeaveTheListWhenTheQueryAfterThemIsSkipped)
{
    // The cloud is held back here so that a query is surely still under way when the deletions end.
    BrivelCloudQidoStudyTableViewModel model(logger, clock, [] { return deviceId; });
    QTimer release;
    release.setSingleShot(true);
    int queries = 0;
    QStringList deleted;
    // Replaces the query and delete calls with in-process coroutines, so this test sends no HTTP.
    model.setCalls(
        [&](BrvQidoQueryRequest) -> QCoro::Task<QList<QJsonObject>> {
            // The first query returns at once; every later one waits for the timer.
            if (++queries > 1)
                co_await qCoro(&release, &QTimer::timeout);
            co_return QList<QJsonObject>{QJsonDocument::fromJson(studyJson("3.1", "A", "20260101", "CT")).object(),
                                         QJsonDocument::fromJson(studyJson("3.2", "B", "20260102", "CT")).object()};
        },
        [&](QString study, QString) -> QCoro::Task<> {
            deleted << study;
            co_return;
        });
    // The first query fills the list with both studies.
    awaitTask(model.runQuery(QStringLiteral("manual_query_button")));
    ASSERT_EQ(model.allRows().size(), 2);

    // Held back until the timer fires, so a query is still loading during the deletions.
    QCoro::Task<> heldBack = model.runQuery(QStringLiteral("manual_query_button"));
    ASSERT_TRUE(model.isLoading());
    // Because a query is already loading, the query after the deletions is skipped, and the
    // queries count stays 2.
    awaitTask(model.deleteSelectedStudies({model.allRows().first()}));
    EXPECT_EQ(queries, 2) << "the query after the deletions was skipped";
    EXPECT_EQ(deleted, QStringList{QStringLiteral("3.1")});
    // The deleted study leaves the list locally, with no query result to replace it.
    ASSERT_EQ(model.allRows().size(), 1);
    EXPECT_EQ(model.allRows().first().studyInstanceUIDRaw, QStringLiteral("3.2"));
    EXPECT_EQ(model.filteredRows().size(), 1);
    EXPECT_FALSE(model.isDeleting());
    EXPECT_FALSE(model.lastError());

    // A zero-interval single shot fires on the next event loop pass, releasing the held query.
    release.start(0);
    awaitTask(std::move(heldBack));
    EXPECT_FALSE(model.isLoading());
}
