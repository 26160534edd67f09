// The cloud studies window: before any query, with results and a selection, after a failed query,
// signed out, and the series sheet of one study. Each draws with a screen of its own over the
// loopback cloud's scripted QIDO-RS replies.
#include "tests/screens/ScreenFixture.h"
#include "tests/screens/ScreenRegistry.h"

#include "BrivelGateway/App/BrivelAuthViewModel.h"
#include "BrivelGateway/App/GatewayAlerts.h"
#include "BrivelGateway/App/GatewayAppState.h"
#include "BrivelGateway/Browsers/BrivelCloudQidoSeriesTableSheet.h"
#include "BrivelGateway/Browsers/BrivelCloudQidoStudyTableView.h"
#include "tests/support/AwaitTask.h"
#include "tests/support/Eventually.h"
#include "tests/support/RecordingLogger.h"

namespace {

// The key under which the study query's reply is scripted. It holds the whole query string with
// its three includefield tags, so it names one exact request of the study table.
const QByteArray studies = "/cloud/studies?fuzzymatching=true&includefield=00080060&includefield=00201208&includefield=00081030";
// The series query of the first study in studyList: its UID sits in the path, and the series sheet
// of that study sends this request.
const QByteArray seriesOfStudy = "/cloud/studies/1.2.826.0.1.3680043.8.498.10442871235598612309861240033087654321/series?fuzzymatching=true"
                                 "&includefield=00080060&includefield=00080021&includefield=00201209&includefield=00200011";

// Builds one study as a DICOM JSON object keyed by tag. The image count goes in unquoted because
// an IS value is written here as a JSON number. The other values are pasted in without escaping,
// so they must not hold a quote or a backslash.
QByteArray study(const char* uid, const char* name, const char* id, const char* description, const char* modality,
                 const char* date, const char* time, const char* accession, int images)
{
    // The multi-argument arg() fills %1 to %9 in a single pass. A value that itself contains "%2"
    // is therefore left as it is, not filled a second time.
    return QStringLiteral(R"({"0020000D":{"vr":"UI","Value":["%1"]},"00100010":{"vr":"PN","Value":[{"Alphabetic":"%2"}]},)"
                          R"("00100020":{"vr":"LO","Value":["%3"]},"00081030":{"vr":"LO","Value":["%4"]},)"
                          R"("00080060":{"vr":"CS","Value":["%5"]},"00080020":{"vr":"DA","Value":["%6"]},)"
                          R"("00080030":{"vr":"TM","Value":["%7"]},"00080050":{"vr":"SH","Value":["%8"]},)"
                          R"("00201208":{"vr":"IS","Value":[%9]}})")
        .arg(QString::fromUtf8(uid), QString::fromUtf8(name), QString::fromUtf8(id), QString::fromUtf8(description),
             QString::fromUtf8(modality), QString::fromUtf8(date), QString::fromUtf8(time), QString::fromUtf8(accession),
             QString::number(images))
        .toUtf8();
}

// Four studies in one JSON array. The first study has long name, ID and description texts. Its UID
// is the one that seriesOfStudy, the selection and the deletion path use.
const QByteArray studyList = "[" +
    study("1.2.826.0.1.3680043.8.498.10442871235598612309861240033087654321", "Doe-Hartmann^Jane Elizabeth Marguerite", "NS-10442-7781-2026", "CT Chest Abdomen Pelvis w/o contrast, low-dose protocol", "CT", "20261212", "091500", "A26-8812", 312) + "," +
    study("1.2.826.0.1.3680043.10.7.2", "Moreno^Luis", "NS-10391", "MR Knee Left", "MR", "20261211", "142230", "A26-8790", 186) + "," +
    study("1.2.826.0.1.3680043.10.7.3", "Okafor^Ada", "NS-10377", "XR Chest PA/LAT", "DX", "20261211", "080105", "A26-8781", 2) + "," +
    study("1.2.826.0.1.3680043.10.7.4", "Lindqvist^Erik", "NS-10350", "US Abdomen complete", "US", "20261210", "163000", "A26-8760", 48) + "]";

// Two series of the first study, holding 2 and 310 images. Together they give 312, the study's own
// 00201208 count in studyList.
const QByteArray seriesList =
    R"([{"0020000E":{"vr":"UI","Value":["1.2.826.0.1.3680043.8.498.20442871235598612309861240033087654321"]},"00200011":{"vr":"IS","Value":[1]},)"
    R"("0008103E":{"vr":"LO","Value":["Scout"]},"00080060":{"vr":"CS","Value":["CT"]},"00080021":{"vr":"DA","Value":["20261212"]},"00201209":{"vr":"IS","Value":[2]}},)"
    R"({"0020000E":{"vr":"UI","Value":["1.2.826.0.1.3680043.8.498.30442871235598612309861240033087654321"]},"00200011":{"vr":"IS","Value":[2]},)"
    R"("0008103E":{"vr":"LO","Value":["Axial 1.25 mm"]},"00080060":{"vr":"CS","Value":["CT"]},"00080021":{"vr":"DA","Value":["20261212"]},"00201209":{"vr":"IS","Value":[310]}}])";

// The logger is declared before the view. Members are destroyed in reverse order, so the view goes
// first while the logger it was handed still exists.
struct ShownStudies {
    RecordingLogger logger;
    std::unique_ptr<BrivelCloudQidoStudyTableView> view;
};

// The window's content, signed in or out, after the given steps.
ShownScreen showStudies(ScreenFixture& fixture, bool signedIn,
                        const std::function<void(BrivelCloudQidoStudyTableView&)>& steps = {})
{
    // A refresh from the previous screen may still be running. Signing in again before it ends
    // could let its result overwrite this screen's account state.
    GatewayApplication& application = fixture.application();
    if (!eventually([&application] { return !application.authViewModel().refreshInFlight(); }))
        qFatal("The account check of the previous screen did not end");
    // Signed in under an organisation name, or signed out with nullopt. The forced refresh is then
    // awaited so that the view is built over a settled account.
    fixture.signIn(signedIn ? std::optional<QString>(QStringLiteral("Northside Imaging")) : std::nullopt);
    awaitTask(application.authViewModel().refresh(true));
    // Shared and returned as the screen's keep-alive, so the view and its logger live until the
    // picture has been taken.
    auto shown = std::make_shared<ShownStudies>();
    shown->view = std::make_unique<BrivelCloudQidoStudyTableView>(BrivelCloudBrowserServices{
        application.authViewModel(), *application.appState().prompts(), application.notifications(), shown->logger,
        GatewayAlerts::standard(), application.settings()});
    // The same 1200×700 as the registered size of every cloud-studies state, which the size check
    // compares against.
    shown->view->resize(1200, 700);
    shown->view->show();
    // The steps run only after show(), so they act on a window that is already visible.
    if (steps)
        steps(*shown->view);
    return {shown, shown->view.get()};
}

void query(BrivelCloudQidoStudyTableView& view)
{
    // Awaited so that the results, or the error, are in the model before the window is grabbed.
    awaitTask(view.screenModel().startQuery(QStringLiteral("manual_query_button")));
}

// The series sheet of the first study over the given reply to its series query.
ShownScreen showSeries(ScreenFixture& fixture, const ScriptedReply& seriesReply)
{
    // Both replies are scripted here, so callers give only the series reply. The studies query
    // must succeed for a first row to exist.
    fixture.replies().insert(studies, ScriptedReply::dicomJson(200, studyList));
    fixture.replies().insert(seriesOfStudy, seriesReply);
    ShownScreen shown = showStudies(fixture, true, [](BrivelCloudQidoStudyTableView& view) {
        query(view);
        // Opens the series sheet as a child of the studies view, which is why findChild can reach
        // it below.
        view.screenModel().presentSeries(view.viewModel().allRows().first());
    });
    auto* sheet = shown.window->findChild<BrivelCloudQidoSeriesTableSheet*>();
    // Loading ends either way: a time of last update on success, or an error on failure. Without
    // this wait the picture could catch the sheet still loading.
    if (!sheet || !eventually([sheet] { return sheet->viewModel().lastUpdatedAt() || sheet->viewModel().lastError(); }))
        qFatal("The series sheet did not load");
    // The sheet is grabbed on its own at 1000×600, but it keeps the studies view's keep-alive
    // because the view is its parent.
    sheet->resize(1000, 600);
    return ShownScreen{shown.keepAlive, sheet};
}

// The header texts every cloud-studies state must show: the title and its two buttons.
const QStringList header = {QStringLiteral("Brivel Cloud Studies"), QStringLiteral("Delete Selected"), QStringLiteral("Query")};

// Each entry gives a window name, a state, the expected picture size, the texts that must appear
// in the widget tree, and the function that shows the screen.
const ScreenRegistration cloudStudiesScreens{{
    {QStringLiteral("cloud-studies"), QStringLiteral("filters"), QSize(1200, 700),
     header + QStringList{QStringLiteral("Query Filters"), QStringLiteral("Clear Filters"), QStringLiteral("Patient Name"),
                          QStringLiteral("Set filters and click Query to load Brivel Cloud studies."),
                          QStringLiteral("No query executed yet. Set filters and click Query.")},
     [](ScreenFixture& fixture) { return showStudies(fixture, true); }},
    {QStringLiteral("cloud-studies"), QStringLiteral("results"), QSize(1200, 700),
     header + QStringList{QStringLiteral("2 selected"), QStringLiteral("Query Filters")},
     [](ScreenFixture& fixture) {
         // A successful query, then two of the four studies selected by UID, which gives the "2
         // selected" text checked above.
         fixture.replies().insert(studies, ScriptedReply::dicomJson(200, studyList));
         return showStudies(fixture, true, [](BrivelCloudQidoStudyTableView& view) {
             query(view);
             view.screenModel().setSelectedStudyIDs(
                 {QStringLiteral("1.2.826.0.1.3680043.8.498.10442871235598612309861240033087654321"), QStringLiteral("1.2.826.0.1.3680043.10.7.3")});
         });
     }},
    {QStringLiteral("cloud-studies"), QStringLiteral("error"), QSize(1200, 700),
     header + QStringList{QStringLiteral("Brivel Cloud studies could not be loaded."),
                          QStringLiteral("Brivel Cloud answered with an error (503).")},
     [](ScreenFixture& fixture) {
         // A 503 with a JSON message. The expected error text carries the status code as "(503)".
         fixture.replies().insert(studies, ScriptedReply::json(503, R"({"message":"The DICOMweb service is unavailable."})"));
         return showStudies(fixture, true, [](BrivelCloudQidoStudyTableView& view) {
             query(view);
             // Stops at once if the query did not fail, rather than producing a picture of a
             // screen that is not this state.
             if (!view.viewModel().lastError())
                 qFatal("The failed query left no error");
         });
     }},
    {QStringLiteral("cloud-studies"), QStringLiteral("signed-out"), QSize(1200, 700),
     header + QStringList{QStringLiteral("Sign in"), QStringLiteral("Sign in to load Brivel Cloud studies.")},
     [](ScreenFixture& fixture) { return showStudies(fixture, false); }},
    {QStringLiteral("cloud-series"), QStringLiteral("sheet"), QSize(1000, 600),
     {QStringLiteral("Brivel Cloud Series"), QStringLiteral("Delete Selected"), QStringLiteral("Refresh"),
      QStringLiteral("Close")},
     [](ScreenFixture& fixture) { return showSeries(fixture, ScriptedReply::dicomJson(200, seriesList)); }},
    {QStringLiteral("cloud-series"), QStringLiteral("empty"), QSize(1000, 600),
     {QStringLiteral("Brivel Cloud Series"), QStringLiteral("No Brivel Cloud series found.")},
     [](ScreenFixture& fixture) { return showSeries(fixture, ScriptedReply::dicomJson(200, "[]")); }},
    {QStringLiteral("cloud-series"), QStringLiteral("error"), QSize(1000, 600),
     {QStringLiteral("Brivel Cloud Series"), QStringLiteral("Brivel Cloud series could not be loaded.")},
     [](ScreenFixture& fixture) {
         return showSeries(fixture, ScriptedReply::json(503, R"({"message":"The DICOMweb service is unavailable."})"));
     }},
    {QStringLiteral("cloud-series"), QStringLiteral("deleting"), QSize(1000, 600),
     {QStringLiteral("Brivel Cloud Series"), QStringLiteral("Deleting selected series…"), QStringLiteral("1 selected")},
     [](ScreenFixture& fixture) {
         // The sheet starts from the loaded two-series state, and the deletion is started on top
         // of it.
         ShownScreen shown = showSeries(fixture, ScriptedReply::dicomJson(200, seriesList));
         // The cast holds because showSeries returns the sheet as its window.
         auto* sheet = static_cast<BrivelCloudQidoSeriesTableSheet*>(shown.window);
         // Named for its fault: with stall set, this reply does not complete, so the deletion
         // request stays open while the picture is taken.
         ScriptedReply never = ScriptedReply::json(200, "{}");
         never.fault = ScriptedReply::Fault::stall;   // the deletion is still under way when the picture is taken
         // The deletion path of the second series, the 310-image "Axial 1.25 mm" one, under its
         // study.
         fixture.replies().insert("/cloud/studies/1.2.826.0.1.3680043.8.498.10442871235598612309861240033087654321/series/1.2.826.0.1.3680043.8.498.30442871235598612309861240033087654321", never);
         sheet->setSelectedSeriesIDs({QStringLiteral("1.2.826.0.1.3680043.8.498.30442871235598612309861240033087654321")});
         sheet->deleteSelectedRows();
         // The deleting state must already be showing here, since this function returns without
         // waiting for anything.
         if (!sheet->viewModel().isDeleting())
             qFatal("The deletion did not start");
         return shown;
     }},
    {QStringLiteral("cloud-series"), QStringLiteral("signed-out"), QSize(1000, 600),
     {QStringLiteral("Brivel Cloud Series"), QStringLiteral("Sign in"), QStringLiteral("Sign in to load Brivel Cloud series.")},
     [](ScreenFixture& fixture) {
         // On its own: over the studies window a sign-out closes the sheet.
         GatewayApplication& application = fixture.application();
         // The same layout as ShownStudies: the logger is declared first so that it outlives the
         // sheet.
         struct Shown {
             RecordingLogger logger;
             std::unique_ptr<BrivelCloudQidoSeriesTableSheet> sheet;
         };
         auto shown = std::make_shared<Shown>();
         // Without a studies window, the study context is filled by hand. Its fields repeat the
         // first study of studyList, with the name's caret written as a space.
         BrivelCloudSeriesStudyContext study;
         study.id = study.studyInstanceUIDRaw = study.studyInstanceUIDDisplay = QStringLiteral("1.2.826.0.1.3680043.8.498.10442871235598612309861240033087654321");
         study.patientName = QStringLiteral("Doe-Hartmann Jane Elizabeth Marguerite");
         study.patientID = QStringLiteral("NS-10442-7781-2026");
         study.studyDescription = QStringLiteral("CT Chest Abdomen Pelvis w/o contrast, low-dose protocol");
         shown->sheet = std::make_unique<BrivelCloudQidoSeriesTableSheet>(
             study,
             BrivelCloudBrowserServices{application.authViewModel(), *application.appState().prompts(),
                                        application.notifications(), shown->logger, GatewayAlerts::standard(),
                                        application.settings()},
             [] { return false; }, [] {});
         // The registered 1000×600, set before show() like the other screens.
         shown->sheet->resize(1000, 600);
         shown->sheet->show();
         return ShownScreen{shown, shown->sheet.get()};
     }},
}};

} // namespace
