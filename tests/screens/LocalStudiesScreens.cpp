// The local studies window over a store with studies in each upload state, the series sheet of one
// of them, and over an empty store.
#include "tests/screens/ScreenFixture.h"
#include "tests/screens/ScreenRegistry.h"

#include "BrivelGateway/Browsers/BrivelGatewayLocalStudyTableView.h"
#include "BrivelGateway/Browsers/LocalSeriesSheetModel.h"
#include "BrivelGateway/Browsers/LocalStudiesScreenModel.h"
#include "BrivelGateway/Browsers/LocalStudiesWindowController.h"
#include "BrivelGateway/Browsers/LocalStudySeriesTableSheet.h"
#include "BrivelGateway/LocalStore/LocalStorageArea.h"
#include "BrivelGateway/Shell/WindowServices.h"
#include "tests/support/Eventually.h"

#include <QApplication>
#include <QDir>
#include <QFile>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

namespace {

// One study row. It produces series × imagesPerSeries stored images, and every one of them is
// given syncState.
struct FixtureStudy {
    const char* uid;
    const char* patientName;
    const char* patientID;
    const char* modality;
    const char* description;
    const char* accession;
    QDate acquired;
    int series;
    int imagesPerSeries;
    int syncState;   // of every image
};

// Five studies with different sync states, giving 120 + 48 + 2 + 32 + 4 = 206 images. The first
// has very long values, and one has an empty accession number.
const FixtureStudy studies[] = {
    {"2.25.30188273645192837465019283746501928374650192837465019283741", "Moreau-Villeneuve^Claire Anne-Sophie", "NS-20417-5532-2026", "CT", "CT Chest Abdomen Pelvis with contrast, trauma protocol", "ACC-88213", {2026, 3, 12}, 3, 40, 1},
    {"2.25.302", "Okafor^Daniel", "NS-20418", "MR", "MRI Knee left", "ACC-88214", {2026, 3, 12}, 2, 24, 0},
    {"2.25.303", "Lindqvist^Erik", "NS-20419", "CR", "Chest PA and lateral", "ACC-88215", {2026, 3, 11}, 1, 2, 3},
    {"2.25.304", "Tanaka^Yumi", "NS-20420", "US", "Abdomen complete", "", {2026, 3, 10}, 2, 16, 2},
    {"2.25.305", "Novak^Petra", "NS-20421", "MG", "Screening mammogram", "ACC-88217", {2026, 3, 9}, 4, 1, 1},
};

// The fixture's records replaced by the studies above, each in its upload state.
void recordStudies(ScreenFixture& fixture)
{
    // The fixture's records are cleared first, so only the studies below are listed.
    fixture.forgetRecords();
    DicomDB& database = fixture.application().database();
    // The files go into a subfolder of the storage root, so each record's path lies inside the
    // store.
    const QString folder = QDir(database.storageArea().storageRootURL()).filePath(QStringLiteral("local-studies"));
    QDir().mkpath(folder);
    QList<ParsedDicomFile> files;
    for (const FixtureStudy& study : studies) {
        for (int series = 1; series <= study.series; ++series) {
            for (int image = 1; image <= study.imagesPerSeries; ++image) {
                ParsedDicomFile file;
                file.patientUID = QString::fromLatin1(study.patientID);
                file.studyID = QString::fromLatin1(study.uid);
                file.seriesID = QStringLiteral("%1.%2").arg(QString::fromLatin1(study.uid)).arg(series);
                file.seriesInstanceUID = file.seriesID;
                file.seriesNumber = series;
                file.seriesDescription = QStringLiteral("Series %1").arg(series);
                file.sopUID = QStringLiteral("%1.%2").arg(file.seriesID).arg(image);
                file.filePath = QDir(folder).filePath(file.sopUID);
                // Opening for writing creates an empty file, which is closed when this scope ends.
                // The record then points at a file that exists.
                QFile stored(file.filePath);
                if (!stored.open(QIODevice::WriteOnly))
                    qFatal("LocalStudiesScreens: cannot write a stored file");
                file.patientName = QString::fromLatin1(study.patientName);
                file.modality = QString::fromLatin1(study.modality);
                file.studyDescription = QString::fromLatin1(study.description);
                file.accessionNumber = QString::fromLatin1(study.accession);
                file.studyDate = QDateTime(study.acquired, QTime(9, 30));
                file.imageID = image;
                file.hasDICOM = true;
                files << file;
            }
        }
    }
    // All 206 parsed files are stored in one call, before the sync states are set.
    database.storeDicomElements(files);
    // Each study's images are updated by SOP UID prefix. The pattern is the study UID plus ".%",
    // and LIKE treats only % and _ as wildcards. So 2.25.302.% matches only that study's images,
    // not those of 2.25.30188….
    database.perform([](SQLite::Database& connection) {
        for (const FixtureStudy& study : studies) {
            SQLite::Statement update(connection, "UPDATE DicomImage SET syncState = ? WHERE sopInstanceUID LIKE ?");
            update.bind(1, study.syncState);
            update.bind(2, std::string(study.uid) + ".%");
            update.exec();
        }
    });
}

struct ShownStudies {
    // The controller is built here from the content factory, and the whole object is kept alive by
    // the returned ShownScreen.
    explicit ShownStudies(WindowContentFactory screen) : controller(std::move(screen)) {}
    LocalStudiesWindowController controller;
};

// This size is used both to resize the sheet and as the registered picture size.
constexpr QSize sheetSize{1000, 600};

BrivelGatewayLocalStudyTableView& showStudies(ShownStudies& shown)
{
    // The view is only looked up after show, since the window's content is built when it is shown.
    shown.controller.show();
    auto* view = shown.controller.window()->findChild<BrivelGatewayLocalStudyTableView*>();
    if (!view)
        qFatal("The local studies window has no screen");
    // The view must have loaded at least once and not be loading again, so the picture never shows
    // an empty first pass.
    if (!eventually([view] { return view->model().viewModel().lastUpdatedAt() && !view->model().viewModel().isLoading(); }))
        qFatal("The local studies did not load");
    return *view;
}

// One builder serves both the filled and the empty screen. Selection only applies to the filled
// one.
ShownScreen studiesScreen(ScreenFixture& fixture, bool withStudies)
{
    if (withStudies)
        recordStudies(fixture);
    else
        fixture.forgetRecords();
    auto shown = std::make_shared<ShownStudies>(
        LocalStudiesWindowController::screen(WindowServices::localBrowser(fixture.application())));
    BrivelGatewayLocalStudyTableView& view = showStudies(*shown);
    if (withStudies)
        view.model().setSelectedIDs({QStringLiteral("2.25.302"), QStringLiteral("2.25.304")});
    QApplication::processEvents();
    return {shown, shown->controller.window()};
}

ShownScreen seriesSheet(ScreenFixture& fixture)
{
    recordStudies(fixture);
    auto shown = std::make_shared<ShownStudies>(
        LocalStudiesWindowController::screen(WindowServices::localBrowser(fixture.application())));
    BrivelGatewayLocalStudyTableView& view = showStudies(*shown);
    // The primary action on the long-named study opens its series sheet, with three series of 40
    // images.
    view.model().primaryAction({QStringLiteral("2.25.30188273645192837465019283746501928374650192837465019283741")});
    // The sheet is created asynchronously, so the wait covers both its creation and its first
    // load.
    if (!eventually([&view] { return view.seriesSheet() && view.seriesSheet()->model().viewModel().lastUpdatedAt(); }))
        qFatal("The series sheet did not load");
    LocalStudySeriesTableSheet* sheet = view.seriesSheet();
    // The sheet is sized before selection and painting, so the picture has the registered size.
    sheet->resize(sheetSize);
    sheet->model().setSelectedIDs({QStringLiteral("2.25.30188273645192837465019283746501928374650192837465019283741.20")});
    QApplication::processEvents();
    // The sheet itself, not the studies window, is returned as the screen to capture.
    return {shown, sheet};
}

// The studies window size; the series sheet registers its own size.
const QSize window{1200, 700};
// These texts appear on every studies screen; the entries add the selection count or the empty
// notice.
const QStringList header = {QStringLiteral("Local Studies"), QStringLiteral("Delete Selected"), QStringLiteral("Details"),
                            QStringLiteral("Refresh")};

// The third entry clears the store again with forgetRecords, so the empty screen does not depend
// on the order the screens run in.
const ScreenRegistration localStudiesScreens{{
    {QStringLiteral("local-studies"), QStringLiteral("states"), window, header + QStringList{QStringLiteral("2 selected")},
     [](ScreenFixture& fixture) { return studiesScreen(fixture, true); }},
    {QStringLiteral("local-studies"), QStringLiteral("series-sheet"), sheetSize,
     {QStringLiteral("Local Series"), QStringLiteral("Delete Selected"), QStringLiteral("Refresh"), QStringLiteral("Close"),
      QStringLiteral("1 selected")},
     [](ScreenFixture& fixture) { return seriesSheet(fixture); }},
    {QStringLiteral("local-studies"), QStringLiteral("empty"), window, header + QStringList{QStringLiteral("No local studies found.")},
     [](ScreenFixture& fixture) { return studiesScreen(fixture, false); }},
}};

} // namespace
