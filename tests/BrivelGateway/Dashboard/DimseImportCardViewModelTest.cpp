/*
 * Tests DimseImportCardViewModel without any widgets. It covers the static storage figures, which
 * are the used share and the byte texts, and refreshing the counts and storage through the app
 * state. It also covers the hover state behind the legend tooltip and the drag and drop handling
 * that decides which drags to take and starts manual imports. The fixture builds the model over
 * the store fixture's app state and manual import service, shortens the import indicator to 20 ms,
 * and records the indicator's visibility and the overlay title on every dropChanged. That lets a
 * test check the whole sequence a drop goes through.
 */
#include "BrivelGateway/Dashboard/DimseImportCardViewModel.h"

#include "BrivelGateway/WindowKit/GatewaySymbols.h"
#include "tests/BrivelGateway/App/StoreFixture.h"
#include "tests/BrivelGateway/Dashboard/DropImportChecks.h"
#include "tests/support/AwaitTask.h"
#include "tests/support/Eventually.h"

#include <QMimeData>
#include <QSignalSpy>
#include <QWidget>

#include <gtest/gtest.h>

#include <limits>

namespace {

// 2 to the 30th bytes, the unit these tests call a GB.
constexpr qint64 gibibyte = 1'073'741'824;

class DimseImportCardViewModelTest : public StoreFixture {
protected:
    int localStudiesOpened = 0;
    std::unique_ptr<DimseImportCardViewModel> model;
    // The drop confirmation as it was each time the drop state changed.
    QList<std::pair<bool, QString>> confirmations;

    void SetUp() override
    {
        StoreFixture::SetUp();
        model = std::make_unique<DimseImportCardViewModel>(appState, store->manualImportService(),
                                                           [this] { ++localStudiesOpened; });
        model->setImportIndicatorDuration(std::chrono::milliseconds(20));
        // The model is its own context object, so the recording stops when the model is destroyed.
        QObject::connect(model.get(), &DimseImportCardViewModel::dropChanged, model.get(), [this] {
            confirmations.append({model->isDropImportIndicatorVisible(), model->dropOverlayTitle()});
        });
    }
    // Waits for any imports the test started; the model itself is destroyed with the fixture
    // afterwards.
    void TearDown() override { store->manualImportService().waitUntilIdle(); }

    // Builds a drag that carries each path as a local file URL.
    static std::unique_ptr<QMimeData> urlDrag(const QStringList& paths)
    {
        auto mime = std::make_unique<QMimeData>();
        QList<QUrl> urls;
        for (const QString& path : paths)
            urls << QUrl::fromLocalFile(path);
        mime->setUrls(urls);
        return mime;
    }
    // Builds a drag that carries only text.
    static std::unique_ptr<QMimeData> textDrag(const QString& text)
    {
        auto mime = std::make_unique<QMimeData>();
        mime->setText(text);
        return mime;
    }
};

} // namespace

// The used share is used divided by used plus free. For example, 1 GiB used and 3 GiB free give
// 1/4 = 0.25. A negative count is treated as zero, so the share stays between 0 and 1. Two maximum
// counts give 0.5 even though their sum overflows a qint64.
TEST(DimseImportCardViewModelFiguresTest, StorageFiguresAreGigabytesOfTwoToTheThirtyAndAClampedShare)
{
    const struct {
        const char* name;
        ReceivedStorageUsage usage;
        double fraction;
        QString used;
        QString free;
    } cases[] = {
        {"1 GiB used and 3 GiB free", {gibibyte, 3 * gibibyte}, 0.25, QStringLiteral("1.00 GB"), QStringLiteral("3.00 GB")},
        {"nothing at all", {0, 0}, 0, QStringLiteral("0.00 GB"), QStringLiteral("0.00 GB")},
        {"negative counts", {-gibibyte, -5}, 0, QStringLiteral("0.00 GB"), QStringLiteral("0.00 GB")},
        {"negative use beside free space", {-10, 20}, 0, QStringLiteral("0.00 GB"), QStringLiteral("20 B")},
        {"use beyond a negative free space", {3 * gibibyte, -gibibyte}, 1, QStringLiteral("3.00 GB"), QStringLiteral("0.00 GB")},
        {"one byte in all", {1, 0}, 1, QStringLiteral("1 B"), QStringLiteral("0.00 GB")},
        // A small store shows what it holds, not "0.00 GB".
        {"a few megabytes", {5 * 1024 * 1024, gibibyte}, 5.0 / (5 + 1024), QStringLiteral("5.00 MB"), QStringLiteral("1.00 GB")},
        {"a few kilobytes", {12 * 1024, gibibyte}, 12.0 * 1024 / (12 * 1024 + gibibyte), QStringLiteral("12.00 KB"),
         QStringLiteral("1.00 GB")},
        {"decimal gigabytes are not gigabytes here", {1'000'000'000, 0}, 1, QStringLiteral("0.93 GB"), QStringLiteral("0.00 GB")},
        {"halves and no grouping", {gibibyte / 2, 1500 * gibibyte}, 0.5 / 1500.5, QStringLiteral("0.50 GB"),
         QStringLiteral("1500.00 GB")},
        {"counts whose sum overflows", {std::numeric_limits<qint64>::max(), std::numeric_limits<qint64>::max()}, 0.5,
         QStringLiteral("8589934592.00 GB"), QStringLiteral("8589934592.00 GB")},
    };
    // In the byte texts, 1'000'000'000 bytes divided by 2^30 is about 0.931, which shows as "0.93
    // GB". The qint64 maximum is close to 2^63, and 2^63 divided by 2^30 is 2^33, which shows as
    // "8589934592.00 GB". Sizes below a gigabyte are shown in MB, KB or B; 0 and negative sizes
    // show as "0.00 GB".
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_DOUBLE_EQ(DimseImportCardViewModel::usedFraction(c.usage), c.fraction);
        EXPECT_EQ(DimseImportCardViewModel::gigabytesText(c.usage.usedBytes), c.used);
        EXPECT_EQ(DimseImportCardViewModel::gigabytesText(c.usage.availableBytes), c.free);
        // The tooltip joins the two texts on separate lines, Used first and Free second.
        EXPECT_EQ(DimseImportCardViewModel::storageTooltipText(c.usage),
                  QStringLiteral("Used: %1\nFree: %2").arg(c.used, c.free));
    }
}

TEST_F(DimseImportCardViewModelTest, ShowingTheCardReadsTheRecordsAndTheStorageAgain)
{
    // Waits for the state's first count read so that it cannot land after the records stored
    // below.
    awaitTask(appState.counters()->refreshCounts());   // the state's first reading is over
    storeFile(QStringLiteral("1.2.3.4.1"));
    // The second call gives further identifiers, so the two images fall into the two studies and
    // two series the checks below expect.
    storeFile(QStringLiteral("1.2.3.4.2"), QStringLiteral("1.2.4"), QStringLiteral("1.2.4.1"));
    QCoreApplication::processEvents();
    ASSERT_EQ(model->receivedImagesCount(), 0) << "records stored without a word to the state";

    QSignalSpy changed(model.get(), &DimseImportCardViewModel::changed);
    // Refreshing rereads both the counts and the storage usage.
    model->refresh();
    // Polls until both the image count and the measured storage have arrived.
    ASSERT_TRUE(eventually([&] { return model->receivedImagesCount() == 2 && appState.storageUsage()->usedBytes() > 0; }));
    EXPECT_EQ(model->receivedStudiesCount(), 2);
    EXPECT_EQ(model->receivedSeriesCount(), 2);
    EXPECT_FALSE(changed.isEmpty());
    // The used text is checked against the same formatter applied to the state's measured bytes.
    EXPECT_EQ(model->usedStorageText(), DimseImportCardViewModel::gigabytesText(appState.storageUsage()->usedBytes()));
}

TEST_F(DimseImportCardViewModelTest, TheLegendTooltipShowsWhileEitherFigureIsHovered)
{
    // Hovering Free before leaving Used keeps the legend tooltip up throughout, because it shows
    // while either figure is hovered.
    model->setUsedStorageHovered(true);
    model->setFreeStorageHovered(true);
    model->setUsedStorageHovered(false);
    EXPECT_TRUE(model->isLegendTooltipShown()) << "the pointer moved from Used to Free";
    EXPECT_FALSE(model->isStorageRingHovered()) << "the ring's tooltip is its own";
    model->setFreeStorageHovered(false);
    // The tooltip goes only once neither figure is hovered.
    EXPECT_FALSE(model->isLegendTooltipShown());
}

TEST_F(DimseImportCardViewModelTest, ADragWithoutFilesIsNeitherInvitedNorTaken)
{
    const QString file = writeDicom(home, QStringLiteral("drop/a.dcm"));
    auto web = std::make_unique<QMimeData>();
    web->setUrls({QUrl(QStringLiteral("https://example.com/a.dcm"))});
    // The text names a file that exists, yet the drag is still refused because its URL is a web
    // address.
    web->setText(file);   // the text is only another form of the web address
    const struct {
        const char* name;
        std::unique_ptr<QMimeData> drag;
    } cases[] = {
        {"plain text", textDrag(QStringLiteral("hello"))},
        {"blank text", textDrag(QStringLiteral("  \n "))},
        {"a relative path", textDrag(QStringLiteral("drop/a.dcm"))},
        {"a web address", std::move(web)},
        {"no data it knows", std::make_unique<QMimeData>()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case is refused both on entering and on dropping, and no overlay is shown.
        EXPECT_FALSE(model->dragEntered(*c.drag));
        EXPECT_FALSE(model->isDropOverlayShown());
        EXPECT_FALSE(model->dropped(*c.drag));
    }
    QCoreApplication::processEvents();
    // dropChanged was never emitted, so nothing was recorded.
    EXPECT_TRUE(confirmations.isEmpty()) << "the card stayed as it was";
    EXPECT_TRUE(importStarts(logger).isEmpty());
}

TEST_F(DimseImportCardViewModelTest, ADragOfFilesIsInvitedUntilItLeaves)
{
    auto drag = urlDrag({writeDicom(home, QStringLiteral("drop/a.dcm"))});
    // A drag carrying a local file is accepted and puts up the drop overlay.
    ASSERT_TRUE(model->dragEntered(*drag));
    EXPECT_TRUE(model->isDropTargeted());
    EXPECT_TRUE(model->isDropOverlayShown());
    EXPECT_EQ(model->dropOverlayTitle(), QStringLiteral("Drop DICOM Files Or Folders"));
    EXPECT_EQ(model->dropOverlayIcon(), GatewaySymbols::squareAndArrowDownFill);
    // The border's dash animation starts at phase 0.
    EXPECT_EQ(model->dropDashPhase(), 0);
    // Leaving hides the overlay and starts no import.
    model->dragLeft();
    EXPECT_FALSE(model->isDropOverlayShown());
    EXPECT_TRUE(importStarts(logger).isEmpty());
}

TEST_F(DimseImportCardViewModelTest, DroppedFilesAndFoldersAreImportedOnceEachWithTheDropTrigger)
{
    const QString file = writeDicom(home, QStringLiteral("drop/one.dcm"));
    writeDicom(home, QStringLiteral("drop/study/two.dcm"));
    writeDicom(home, QStringLiteral("drop/study/three.dcm"));
    const QString link = home.filePath(QStringLiteral("drop/link.dcm"));
    ASSERT_TRUE(QFile::link(file, link));
    // Four URLs: the file, the folder, the link to the file and the file once more.
    auto drag = urlDrag({file, home.filePath(QStringLiteral("drop/study")), link, file});

    ASSERT_TRUE(model->dragEntered(*drag));
    ASSERT_TRUE(model->dropped(*drag));
    EXPECT_FALSE(model->isDropTargeted()) << "the drag is over as soon as it is dropped";
    // Four changes are expected in order: the drag entering, the drop ending the drag, the Import
    // Started indicator appearing, and the indicator ending after the 20 ms set in SetUp.
    ASSERT_TRUE(eventually([&] { return confirmations.size() == 4; }));
    EXPECT_EQ(confirmations, (QList<std::pair<bool, QString>>{{false, QStringLiteral("Drop DICOM Files Or Folders")},
                                                              {false, QStringLiteral("Drop DICOM Files Or Folders")},
                                                              {true, QStringLiteral("Import Started")},
                                                              {false, QStringLiteral("Drop DICOM Files Or Folders")}}));

    const QList<QMap<QString, QString>> starts = importStarts(logger);
    ASSERT_EQ(starts.size(), 1);
    // A single import start is logged, and its trigger names the drop.
    EXPECT_EQ(starts[0].value(QStringLiteral("trigger")), QStringLiteral("drag_drop"));
    EXPECT_EQ(starts[0].value(QStringLiteral("selected_items")), QStringLiteral("2")) << "the file, its link and its copy are one";
    store->manualImportService().waitUntilIdle();
    // The folder's two images plus the single file make three rows in DicomImage.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM DicomImage"), 3);
}

TEST_F(DimseImportCardViewModelTest, APathDroppedAsTextIsImported)
{
    const QString file = writeDicom(home, QStringLiteral("drop/a.dcm"));
    // Whitespace around the path and a trailing newline are added; the drop must still be taken as
    // that one absolute path.
    auto drag = textDrag(QStringLiteral("  ") + file + QStringLiteral("\n"));
    ASSERT_TRUE(model->dragEntered(*drag));
    ASSERT_TRUE(model->dropped(*drag));
    // Waits until the import has started, then drains the service before counting the stored rows.
    ASSERT_TRUE(eventually([&] { return !importStarts(logger).isEmpty(); }));
    store->manualImportService().waitUntilIdle();
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM DicomImage"), 1);
}

TEST_F(DimseImportCardViewModelTest, OpenLocalStudiesOpensTheLocalStudiesWindow)
{
    // Calls through to the opener given to the model, with no drag involved.
    model->openLocalStudies();
    EXPECT_EQ(localStudiesOpened, 1);
}
