/*
 * Builds the local files step: the incoming folder with its choose and default buttons, the
 * retention mode segments with their value field, and the step's checks. User actions go to the
 * wizard model, and refresh() copies the model's folder, mode, value text and issues back into the
 * widgets. Choosing a folder goes through the injected FolderChooser, for which chooseFolder()
 * supplies the platform dialog. Every folder change clears the model's cached folder validation
 * path and startup failure message before validation reruns.
 */
#include "BrivelGateway/SetupWizard/GatewaySetupLocalFilesPage.h"

#include "BrivelGateway/App/DimseListenerViewModel.h"
#include "BrivelGateway/WindowKit/GatewayLook.h"
#include "BrivelGateway/WindowKit/GatewayColors.h"
#include "BrivelGateway/SetupWizard/GatewaySetupWizardParts.h"
#include "BrivelGateway/SetupWizard/GatewaySetupWizardViewModel.h"

#include <QButtonGroup>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace GatewayColors;
namespace Parts = GatewaySetupWizardParts;

// The chooser is called by chooseFolderNow() with the folder the page shows; passing
// chooseFolder() gives the modal platform dialog.
GatewaySetupLocalFilesPage::GatewaySetupLocalFilesPage(GatewaySetupWizardViewModel& model, FolderChooser chooser,
                                                       QWidget* parent)
    : QWidget(parent), m_model(model), m_chooser(std::move(chooser))
{
    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(14);

    QVBoxLayout* storage = nullptr;
    page->addWidget(Parts::groupBox(QStringLiteral("Storage Location"), 10, &storage));
    auto* header = new QHBoxLayout;
    header->addWidget(Parts::label(QStringLiteral("Incoming Files Folder"), 12, QFont::DemiBold, white(0.72)));
    header->addStretch(1);
    auto* restore = new QPushButton(QStringLiteral("Restore Recommended Defaults"));
    connect(restore, &QPushButton::clicked, this, [this] { m_model.restoreRecommendedLocalDefaults(); });
    header->addWidget(restore);
    storage->addLayout(header);
    m_folder = Parts::label({}, 12, QFont::Medium, white(0.86), true);
    m_folder->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Two line spacings plus 2 px: a long path wraps to at most two visible lines and the rest is
    // cut off.
    m_folder->setMaximumHeight(2 * m_folder->fontMetrics().lineSpacing() + 2);   // at most two lines
    storage->addWidget(m_folder);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    auto* choose = new QPushButton(QStringLiteral("Choose Folder…"));
    connect(choose, &QPushButton::clicked, this, &GatewaySetupLocalFilesPage::chooseFolderNow);
    auto* useDefault = new QPushButton(QStringLiteral("Use Default"));
    connect(useDefault, &QPushButton::clicked, this, &GatewaySetupLocalFilesPage::useDefaultFolder);
    buttons->addWidget(choose);
    buttons->addWidget(useDefault);
    buttons->addStretch(1);
    storage->addLayout(buttons);

    QVBoxLayout* retention = nullptr;
    page->addWidget(Parts::groupBox(QStringLiteral("Retention Policy"), 10, &retention));
    retention->addWidget(Parts::label(QStringLiteral("Auto-delete synced local files"), 12, QFont::DemiBold, white(0.72)));
    auto* segments = new QHBoxLayout;
    segments->setSpacing(0);
    m_modes = new QButtonGroup(this);
    const QStringList titles{QStringLiteral("Never"), QStringLiteral("Days"), QStringLiteral("Months")};
    // Button ids and title indices are the mode's raw value, and the click handler maps an id back
    // through allCases().at(id), so allCases must list the modes with raw values 0, 1, 2 in the
    // order Never, Days, Months.
    for (const GatewayAutoDeleteMode mode : GatewayAutoDeleteMode::allCases()) {
        auto* segment = new QPushButton(titles.at(int(mode.value())));
        segment->setCheckable(true);
        m_modes->addButton(segment, int(mode.value()));
        segments->addWidget(segment);
    }
    segments->addStretch(1);
    for (QAbstractButton* segment : m_modes->buttons())
        segment->setStyleSheet(GatewayLook::segmentedButtonsStyleSheet());
    // idClicked fires on user clicks only, not for the setChecked call in refresh().
    connect(m_modes, &QButtonGroup::idClicked, this, [this](int id) {
        m_model.setAutoDeleteMode(GatewayAutoDeleteMode::allCases().at(id));
    });
    retention->addLayout(segments);
    m_valueRow = new QWidget;
    auto* valueRow = new QHBoxLayout(m_valueRow);
    valueRow->setContentsMargins(0, 0, 0, 0);
    valueRow->setSpacing(8);
    m_value = new QLineEdit;
    m_value->setFixedWidth(120);
    m_value->setPlaceholderText(QStringLiteral("Value"));
    // textEdited ignores refresh()'s setText, so only typing reaches the model.
    connect(m_value, &QLineEdit::textEdited, this, [this](const QString& text) { m_model.updateAutoDeleteValueText(text); });
    // Enter continues when the step may be left, otherwise it revalidates so the step's issues
    // show.
    connect(m_value, &QLineEdit::returnPressed, this, [this] {
        if (m_model.canContinue())
            m_model.continueFromCurrentStep();
        else
            m_model.revalidateCurrentStep();
    });
    valueRow->addWidget(m_value);
    m_unit = Parts::label({}, 12, QFont::Normal, white(0.72));
    valueRow->addWidget(m_unit);
    valueRow->addStretch(1);
    retention->addWidget(m_valueRow);
    retention->addWidget(Parts::label(
        QStringLiteral("Only items successfully synced to Brivel Cloud are eligible for automatic deletion."), 12,
        QFont::Normal, white(0.65), true));

    m_checks = Parts::groupBox(QStringLiteral("Checks"), 8, &m_checkRows);
    page->addWidget(m_checks);
    page->addStretch(1);
    refresh();
}

void GatewaySetupLocalFilesPage::refresh()
{
    const QString folder = m_model.destinationFolderPath();
    // An empty model path stands for the default, so the default storage path is shown instead of
    // a blank line.
    m_folder->setText(folder.isEmpty() ? DimseListenerViewModel::defaultStoragePath() : folder);
    const GatewayAutoDeleteMode mode = m_model.autoDeleteMode();
    // A QButtonGroup is exclusive by default, so checking the mode's button unchecks the others.
    m_modes->button(int(mode.value()))->setChecked(true);
    // The value row is hidden for never, so the unit text only matters for days and months.
    m_valueRow->setVisible(mode != GatewayAutoDeleteMode::never);
    m_unit->setText(mode == GatewayAutoDeleteMode::months ? QStringLiteral("month(s) after upload")
                                                          : QStringLiteral("day(s) after upload"));
    // Only on a difference, so typing keeps its cursor position and undo history.
    if (m_value->text() != m_model.autoDeleteValueText())
        m_value->setText(m_model.autoDeleteValueText());

    const QList<GatewaySetupIssue> checks = m_model.issues(GatewaySetupStep::localFiles);
    m_checks->setVisible(!checks.isEmpty());
    // Rows are rebuilt only when the issue list changed since the last refresh.
    if (checks != m_shownChecks) {
        Parts::clear(*m_checkRows);
        for (const GatewaySetupIssue& issue : checks)
            m_checkRows->addWidget(Parts::issueRow(issue, [this](GatewaySetupIssueFixAction action) {
                m_model.applyFixAction(action);
            }));
        m_shownChecks = checks;
    }
}

// Returns none on cancel, an empty text when accepted with nothing selected, otherwise the first
// selected path.
std::optional<QString> GatewaySetupLocalFilesPage::chooseFolder(QWidget* parent, const QString& start)
{
    QFileDialog dialog(parent, QStringLiteral("Select Incoming Files Folder"), start);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    dialog.setLabelText(QFileDialog::Accept, QStringLiteral("Choose"));
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    const QStringList chosen = dialog.selectedFiles();
    return chosen.isEmpty() ? QString() : chosen.first();
}

void GatewaySetupLocalFilesPage::chooseFolderNow()
{
    // The chooser opens in the folder the page shows, the default one when none was chosen.
    const std::optional<QString> chosen = m_chooser(m_folder->text());
    // A cancelled chooser leaves the folder as it is and triggers no revalidation.
    if (!chosen)
        return;
    // An empty answer is stored as none, the same as Use Default.
    m_model.setDestinationFolder(chosen->isEmpty() ? std::nullopt : std::optional<QString>(*chosen));
    folderChanged();
}

void GatewaySetupLocalFilesPage::useDefaultFolder()
{
    // None stands for the default folder, the one refresh() shows from
    // DimseListenerViewModel::defaultStoragePath().
    m_model.setDestinationFolder(std::nullopt);
    folderChanged();
}

void GatewaySetupLocalFilesPage::folderChanged()
{
    // The cached folder validation path and any startup failure message are cleared before
    // refreshValidation runs, here with its second argument true where the listener page's edits
    // pass false.
    m_model.clearCachedFolderValidationPath();
    m_model.clearListenerStartupFailureMessage();
    m_model.refreshValidation(false, true);
}
