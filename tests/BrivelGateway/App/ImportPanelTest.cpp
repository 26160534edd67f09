/*
 * Checks the import panel, a file dialog, for its title, its accept label and its message label.
 * It also checks that one selection can hold both a file and a folder. The second test builds a
 * listing on disk and waits for the dialog's file-system model to load it. It then selects rows in
 * the visible view and reads the chosen paths back.
 */
#include "BrivelGateway/App/ImportPanel.h"

#include "tests/support/TestHome.h"

#include <QAbstractItemView>
#include <QDir>
#include <QFileSystemModel>
#include <QLabel>
#include <QSignalSpy>

#include <gtest/gtest.h>

TEST(ImportPanelTest, ThePanelSaysWhatItIsForAndTakesFilesAndFolders)
{
    TestHome home;
    ImportPanel panel;
    EXPECT_EQ(panel.windowTitle(), QStringLiteral("Import DICOM Files"));
    EXPECT_EQ(panel.labelText(QFileDialog::Accept), QStringLiteral("Import"));
    const QLabel* message = panel.findChild<QLabel*>(QStringLiteral("importPanelMessage"));
    ASSERT_TRUE(message);
    EXPECT_EQ(message->text(), QStringLiteral("Select files and folders to import DICOM files."));
    // Directory mode with ShowDirsOnly off lists files as well, so both kinds can be picked.
    EXPECT_EQ(panel.fileMode(), QFileDialog::Directory);
    EXPECT_FALSE(panel.testOption(QFileDialog::ShowDirsOnly));
}

TEST(ImportPanelTest, AFileAndAFolderCanBeChosenTogether)
{
    TestHome home;
    QDir().mkpath(home.filePath(QStringLiteral("listing/folder")));
    home.writeFile(QStringLiteral("listing/file.dcm"), "x");
    ImportPanel panel;
    auto* model = panel.findChild<QFileSystemModel*>();
    ASSERT_TRUE(model);
    // The spy is attached before the directory is set, so the background load cannot finish
    // unseen.
    QSignalSpy loaded(model, &QFileSystemModel::directoryLoaded);
    panel.setDirectory(home.filePath(QStringLiteral("listing")));
    panel.show();
    // QFileSystemModel lists a directory in the background; the test waits up to 5000 ms for it.
    ASSERT_TRUE(loaded.wait(5000));
    QAbstractItemView* view = nullptr;
    // The dialog may hold more than one view over the model; the last visible one found is used.
    for (QAbstractItemView* candidate : panel.findChildren<QAbstractItemView*>()) {
        if (candidate->isVisible() && candidate->model() == model)
            view = candidate;
    }
    ASSERT_TRUE(view);
    for (const QString& name : {QStringLiteral("folder"), QStringLiteral("file.dcm")}) {
        const QModelIndex index = model->index(home.filePath(QStringLiteral("listing/") + name));
        // Rows are selected through the selection model, adding to what is already selected.
        view->selectionModel()->select(index, QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    QStringList chosen = panel.chosenPaths();
    // Sorted because the order of the chosen paths is not part of what is checked.
    chosen.sort();
    EXPECT_EQ(chosen, (QStringList{home.filePath(QStringLiteral("listing/file.dcm")), home.filePath(QStringLiteral("listing/folder"))}));
}
