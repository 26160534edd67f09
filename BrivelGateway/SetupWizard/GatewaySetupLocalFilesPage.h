#pragma once

#include "BrivelGateway/SetupWizard/GatewaySetupIssue.h"

#include <QList>
#include <QWidget>

#include <functional>
#include <optional>

class GatewaySetupWizardViewModel;
class QButtonGroup;
class QLabel;
class QLineEdit;
class QVBoxLayout;

// The local files page: the incoming folder with its chooser, the retention picker and value, and the
// step's checks. Every edit goes to the model.
class GatewaySetupLocalFilesPage : public QWidget {
    Q_OBJECT
public:
    // Asks the user for a folder, starting in the one given (empty: the chooser's own default). None
    // when the user cancels; an empty text when the chooser was confirmed without a folder.
    using FolderChooser = std::function<std::optional<QString>(const QString& start)>;

    GatewaySetupLocalFilesPage(GatewaySetupWizardViewModel& model, FolderChooser chooser, QWidget* parent = nullptr);

    void refresh();
    // The modal chooser of the platform, titled "Select Incoming Files Folder".
    static std::optional<QString> chooseFolder(QWidget* parent, const QString& start);

    QLabel* folderLine() const { return m_folder; }
    QLineEdit* valueField() const { return m_value; }
    QButtonGroup* modes() const { return m_modes; }
    void chooseFolderNow();
    void useDefaultFolder();

private:
    void folderChanged();

    GatewaySetupWizardViewModel& m_model;
    FolderChooser m_chooser;
    QLabel* m_folder;
    QButtonGroup* m_modes;
    QWidget* m_valueRow;
    QLineEdit* m_value;
    QLabel* m_unit;
    QWidget* m_checks;
    QVBoxLayout* m_checkRows;
    QList<GatewaySetupIssue> m_shownChecks;
};
