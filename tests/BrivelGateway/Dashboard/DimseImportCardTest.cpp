/*
 * Tests the DimseImportCard widget inside a full GatewayApplication built under a TestHome. It
 * covers dropping files and folders on the card, refusing drags the card cannot take, and the
 * card's More menu. Members are initialised in declaration order. The application is created from
 * options() before services takes its parts from it, the card is made from those services, and the
 * overlay is looked up among the card's children before SetUp asserts on it. TearDown destroys the
 * card and then waits for the manual import service, so imports started by a drop finish within
 * the test.
 */
#include "BrivelGateway/Dashboard/DimseImportCard.h"

#include "BrivelGateway/Shell/GatewayApplication.h"
#include "BrivelGateway/Dashboard/CardMenuButton.h"
#include "BrivelGateway/Dashboard/CardMetricRow.h"
#include "BrivelGateway/Dashboard/DashboardServices.h"
#include "BrivelGateway/Dashboard/DropImportOverlay.h"
#include "tests/BrivelGateway/Dashboard/DropImportChecks.h"
#include "tests/support/Eventually.h"

#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QMimeData>

#include <gtest/gtest.h>

namespace {

class DimseImportCardTest : public ::testing::Test {
protected:
    TestHome home;
    RecordingLogger logger;
    // Depends on home and logger, both declared above it, because options() reads them while the
    // member is initialised.
    std::unique_ptr<GatewayApplication> application = std::make_unique<GatewayApplication>(options());
    int localStudiesOpened = 0;
    DashboardServices services{application->appState(), application->authViewModel(), application->store(),
                               application->settings(), application->notifications(), [this] { ++localStudiesOpened; }, {}};
    std::unique_ptr<DimseImportCard> card = std::make_unique<DimseImportCard>(services);
    DropImportOverlay* overlay = card->findChild<DropImportOverlay*>();

    void SetUp() override
    {
        ASSERT_TRUE(overlay);
        // The card is given a size and shown so that the centre point used for drops falls inside
        // it.
        card->resize(270, 240);
        card->show();
    }
    void TearDown() override
    {
        card.reset();
        application->store().manualImportService().waitUntilIdle();
    }

    GatewayApplication::Options options()
    {
        GatewayApplication::Options made;
        made.defaultsPath = home.filePath(QStringLiteral("gateway/defaults.json"));
        made.databasePath = home.filePath(QStringLiteral("gateway/data/BrivelGateway.sqlite"));
        made.storageRoot = home.filePath(QStringLiteral("gateway/Orlun Data"));
        // The logger records the events that importStarts reads back.
        made.logger = &logger;
        // Keeps the test application from announcing itself on the network.
        made.announceOnNetwork = false;
        return made;
    }
    // Sends a drag over the card and drops it; whether the card took the drag and the drop.
    std::pair<bool, bool> dragAndDrop(const QMimeData& mime, Qt::DropActions offered)
    {
        // Both events are sent to the centre of the card.
        const QPoint inside(card->width() / 2, card->height() / 2);
        QDragEnterEvent enter(inside, offered, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(card.get(), &enter);
        // A drag that was refused may report any action, so the action is checked only when the
        // drag was accepted.
        EXPECT_TRUE(!enter.isAccepted() || enter.dropAction() == Qt::CopyAction) << "never a move: the source would delete the files";
        QDropEvent drop(QPointF(inside), offered, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(card.get(), &drop);
        EXPECT_TRUE(!drop.isAccepted() || drop.dropAction() == Qt::CopyAction);
        // Returns whether the enter was accepted and whether the drop was accepted, in that order.
        return {enter.isAccepted(), drop.isAccepted()};
    }
};

} // namespace

TEST_F(DimseImportCardTest, FilesAndFoldersDroppedOnTheCardAreImportedAndTheImportIsConfirmed)
{
    const QString file = writeDicom(home, QStringLiteral("drop/one.dcm"));
    writeDicom(home, QStringLiteral("drop/study/two.dcm"));
    writeDicom(home, QStringLiteral("drop/study/three.dcm"));
    const QString link = home.filePath(QStringLiteral("drop/link.dcm"));
    // The link points at the loose file, so importing both must count them as a single item.
    ASSERT_TRUE(QFile::link(file, link));
    QMimeData mime;
    // Three URLs: the folder of two images, the loose file and the link to it.
    mime.setUrls({QUrl::fromLocalFile(home.filePath(QStringLiteral("drop/study"))), QUrl::fromLocalFile(file),
                  QUrl::fromLocalFile(link)});
    // A short indicator lets the Import Started confirmation fade out within the test.
    card->model().setImportIndicatorDuration(std::chrono::milliseconds(50));
    QStringList titlesShown;
    // Records the overlay title each time the drop state changes while the overlay is up.
    QObject::connect(&card->model(), &DimseImportCardViewModel::dropChanged, card.get(), [&] {
        if (overlay->isShown())
            titlesShown << overlay->title();
    });

    const QPoint inside(card->width() / 2, card->height() / 2);
    // Offers both copy and move; the card must pick copy.
    QDragEnterEvent enter(inside, Qt::CopyAction | Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(card.get(), &enter);
    ASSERT_TRUE(enter.isAccepted());
    EXPECT_EQ(enter.dropAction(), Qt::CopyAction) << "a move would have the source delete what is being imported";
    EXPECT_TRUE(overlay->isShown());
    EXPECT_EQ(overlay->title(), QStringLiteral("Drop DICOM Files Or Folders"));

    QDropEvent drop(QPointF(inside), Qt::CopyAction | Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(card.get(), &drop);
    ASSERT_TRUE(drop.isAccepted());
    EXPECT_EQ(drop.dropAction(), Qt::CopyAction);

    // Waits until Import Started has been seen and the overlay is no longer shown.
    ASSERT_TRUE(eventually([&] { return titlesShown.contains(QStringLiteral("Import Started")) && !overlay->isShown(); }));
    ASSERT_TRUE(eventually([&] { return overlay->isHidden(); })) << "the overlay fades out and goes";
    const QList<QMap<QString, QString>> starts = importStarts(logger);
    ASSERT_EQ(starts.size(), 1);
    EXPECT_EQ(starts[0].value(QStringLiteral("trigger")), QStringLiteral("drag_drop"));
    // Three URLs come down to two items, the folder and the file.
    EXPECT_EQ(starts[0].value(QStringLiteral("selected_items")), QStringLiteral("2")) << "the file and its link are one";
    auto* images = card->findChild<CardMetricRow*>(QStringLiteral("receivedImages"));
    ASSERT_TRUE(images);
    // The folder's two images plus the single file make three, with the link not counted a second
    // time.
    EXPECT_TRUE(eventually([&] { return images->valueText() == QStringLiteral("3"); }))
        << "the three images reached the database and the card; it shows " << images->valueText().toStdString();
}

TEST_F(DimseImportCardTest, ADragThatCarriesNoFileOrOnlyOffersAMoveIsRefused)
{
    QMimeData text;
    text.setText(QStringLiteral("hello"));
    QMimeData moveOnly;
    moveOnly.setUrls({QUrl::fromLocalFile(writeDicom(home, QStringLiteral("drop/a.dcm")))});
    const struct {
        const char* name;
        const QMimeData& mime;
        Qt::DropActions offered;
    } cases[] = {
        {"plain text", text, Qt::CopyAction | Qt::MoveAction},
        {"files offered only to be moved", moveOnly, Qt::MoveAction},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Neither the enter nor the drop is accepted.
        EXPECT_EQ(dragAndDrop(c.mime, c.offered), std::make_pair(false, false));
        EXPECT_FALSE(overlay->isShown());
        // A refused drag also leaves the model untargeted.
        EXPECT_FALSE(card->model().isDropTargeted());
    }
    // Gives any queued import a chance to be logged before the check.
    QCoreApplication::processEvents();
    EXPECT_TRUE(importStarts(logger).isEmpty());
}

TEST_F(DimseImportCardTest, TheMoreMenuOpensTheLocalStudies)
{
    auto* more = card->findChild<CardMenuButton*>();
    ASSERT_TRUE(more);
    EXPECT_EQ(more->toolTip(), QStringLiteral("More"));
    ASSERT_TRUE(more->menu());
    const QList<QAction*> items = more->menu()->actions();
    // The menu holds exactly one action.
    ASSERT_EQ(items.size(), 1);
    EXPECT_EQ(items[0]->text(), QStringLiteral("Open Local Studies"));
    // Triggering the action calls the opener passed in through services.
    items[0]->trigger();
    EXPECT_EQ(localStudiesOpened, 1);
}
