/*
 * Sets up Qt's own file dialog so that files and folders can be selected together. On accept, the
 * result is read straight from the dialog's item views, because the dialog's own result in
 * Directory mode would keep only folders. choose runs the panel modally and returns what accept
 * captured.
 */
#include "BrivelGateway/App/ImportPanel.h"

#include <QAbstractItemView>
#include <QDir>
#include <QFileSystemModel>
#include <QGridLayout>
#include <QLabel>
#include <QSet>

ImportPanel::ImportPanel(QWidget* parent) : QFileDialog(parent)
{
    // Qt's own dialog: the desktop's native ones cannot take files and folders in one choice.
    setOption(QFileDialog::DontUseNativeDialog);
    setFileMode(QFileDialog::Directory);   // lists files too, and lets folders be chosen
    setOption(QFileDialog::ShowDirsOnly, false);
    setOption(QFileDialog::ReadOnly);      // no new folders
    setWindowTitle(title);
    setLabelText(QFileDialog::Accept, prompt);
    setDirectory(QDir::home());
    // Every child item view gets multi-selection, whichever view mode the user switches to.
    for (QAbstractItemView* view : findChildren<QAbstractItemView*>())
        view->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // The message row is added only when the dialog's layout is a grid; otherwise the panel shows
    // no message.
    if (auto* grid = qobject_cast<QGridLayout*>(layout())) {
        auto* text = new QLabel(message, this);
        text->setObjectName(QStringLiteral("importPanelMessage"));
        text->setTextFormat(Qt::PlainText);
        // A new row that spans all columns places the message below the dialog's existing
        // controls.
        grid->addWidget(text, grid->rowCount(), 0, 1, grid->columnCount());
    }
}

QStringList ImportPanel::choose(QWidget* parent)
{
    ImportPanel panel(parent);
    if (panel.exec() != QDialog::Accepted)
        return {};
    return panel.m_chosen;
}

QStringList ImportPanel::chosenPaths() const
{
    QStringList paths;
    QSet<QString> seen;
    const auto* model = findChild<QFileSystemModel*>();
    for (const QAbstractItemView* view : findChildren<QAbstractItemView*>()) {
        // Hidden views are skipped, and so are views on another model, whose indexes would not map
        // to file paths.
        if (!view->isVisible() || !view->selectionModel() || !model || view->model() != model)
            continue;
        for (const QModelIndex& index : view->selectionModel()->selectedRows()) {
            const QString path = model->filePath(index);
            // The set drops a path that is selected in two views, keeping the order in which paths
            // were first seen.
            if (!seen.contains(path)) {
                seen.insert(path);
                paths << path;
            }
        }
    }
    // With nothing selected in the views, the dialog's own selectedFiles supplies the result.
    if (paths.isEmpty()) {
        for (const QString& path : selectedFiles())
            paths << path;
    }
    return paths;
}

void ImportPanel::accept()
{
    m_chosen = chosenPaths();
    QDialog::accept();   // the file dialog's own accept would take folders only
}
