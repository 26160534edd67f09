/*
 * Builds the local studies screen: a title row with a loading indicator and Delete, Details and
 * Refresh buttons, above a LocalBrowserPanel that shows the view model's rows through
 * studyColumns(). Buttons, table activation and the context menu all forward to the
 * LocalStudiesScreenModel, which the view creates and owns. showState() re-reads the model's
 * loading and disabled flags whenever the rows, the view state or the selection change. When the
 * model presents a series context, presentSeriesSheet() opens one sheet for it and reports back
 * when that sheet finishes.
 */
#include "BrivelGateway/Browsers/BrivelGatewayLocalStudyTableView.h"

#include "BrivelGateway/WindowKit/ActivityIndicator.h"
#include "BrivelGateway/WindowKit/GatewayColors.h"
#include "BrivelGateway/WindowKit/GatewayFonts.h"
#include "BrivelGateway/WindowKit/GatewaySymbols.h"
#include "BrivelGateway/WindowKit/BrowserPillButton.h"
#include "BrivelGateway/Browsers/LocalBrowserPanel.h"
#include "BrivelGateway/Browsers/LocalRowsTableModel.h"
#include "BrivelGateway/Browsers/LocalStudiesScreenModel.h"
#include "BrivelGateway/Browsers/LocalStudySeriesTableSheet.h"
#include "BrivelGateway/WindowKit/DashboardLabel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QVBoxLayout>

namespace {

using StudyRow = BrivelGatewayLocalStudyRow;
using StudyField = StudyRow::Field;

// Each column gives its header, the row's display text, the Field it sorts by and its width. A
// column given only fitsTexts has no ideal width, so the panel sizes it to its texts; the other
// columns get fixed pixel bounds that the user can drag within.
std::vector<LocalRowsTableModel<StudyRow>::Column> studyColumns()
{
    return {
        {QStringLiteral("Patient Name"), [](const StudyRow& row) { return row.patientName; }, StudyField::patientName, {.fitsTexts = true}},
        {QStringLiteral("Patient ID"), [](const StudyRow& row) { return row.patientID; }, StudyField::patientID, {.fitsTexts = true}},
        {QStringLiteral("Modality"), [](const StudyRow& row) { return row.modality; }, StudyField::modality, {80, 92, 116}},
        {QStringLiteral("Synced State"), [](const StudyRow& row) { return row.syncStateDisplay; }, StudyField::syncStateSortKey, {110, 120, 150}},
        {QStringLiteral("Description"), [](const StudyRow& row) { return row.studyDescription; }, StudyField::studyDescription, {.fitsTexts = true}},
        {QStringLiteral("Accession"), [](const StudyRow& row) { return row.accessionNumber; }, StudyField::accessionNumber, {.fitsTexts = true}},
        {QStringLiteral("Date Acquired"), [](const StudyRow& row) { return row.acquisitionDateDisplay; }, StudyField::acquisitionDateSortKey,
         {132, 160, 240}},
        {QStringLiteral("Images"), [](const StudyRow& row) { return QString::number(row.imageCount); }, StudyField::imageCount, {70, 84, 110}},
    };
}

} // namespace

BrivelGatewayLocalStudyTableView::BrivelGatewayLocalStudyTableView(LocalBrowserServices services, QWidget* parent)
    : QWidget(parent), m_services(services), m_model(std::make_unique<LocalStudiesScreenModel>(std::move(services)))
{
    // Sets the screen's minimum size, dark palette and margins, and returns the column that the
    // rest of the constructor fills.
    QVBoxLayout* column = LocalBrowserPanel::layOut(*this, minimumContentSize);

    auto* titleRow = new QHBoxLayout;
    titleRow->setSpacing(10);
    titleRow->addWidget(dashboardLabel(title, GatewayFonts::system(19, QFont::DemiBold), Qt::white, this));
    titleRow->addStretch(1);
    m_loadingIndicator = new ActivityIndicator(14, this);
    titleRow->addWidget(m_loadingIndicator);
    m_delete = new BrowserPillButton(QStringLiteral("Delete Selected"), GatewaySymbols::trash, BrowserPillButton::Tone::destructive, this);
    m_details = new BrowserPillButton(QStringLiteral("Details"), GatewaySymbols::listBulletRectangle, BrowserPillButton::Tone::plain, this);
    m_refresh = new BrowserPillButton(QStringLiteral("Refresh"), GatewaySymbols::arrowClockwise, BrowserPillButton::Tone::plain, this);
    titleRow->addWidget(m_delete);
    titleRow->addWidget(m_details);
    titleRow->addWidget(m_refresh);
    column->addLayout(titleRow);

    BrivelGatewayLocalStudyTableViewModel& viewModel = m_model->viewModel();
    // The panel gets the screen model for its status, selection and delete logic, and a table
    // model built over the same view model whose signals are connected below.
    m_panel = std::make_unique<LocalBrowserPanel>(
        *m_model, std::make_unique<LocalRowsTableModel<StudyRow>>(viewModel, studyColumns()), m_services.alerts,
        LocalBrowserPanel::Texts{
            QStringLiteral("Search patient name, patient ID, modality, synced state, description, accession, study UID..."),
            GatewaySymbols::tray},
        this);
    column->addWidget(m_panel.get(), 1);

    // The buttons only forward to the model; whether each one is enabled is decided in
    // showState().
    connect(m_delete, &QAbstractButton::clicked, this, [this] { m_model->requestDelete(); });
    connect(m_details, &QAbstractButton::clicked, this, [this] { m_model->openDetails(); });
    connect(m_refresh, &QAbstractButton::clicked, this, [this] { m_model->refresh(); });
    // The button states depend on loading, rows and selection, so all three signals refresh them.
    connect(&viewModel, &LocalTableViewModel::changed, this, &BrivelGatewayLocalStudyTableView::showState);
    connect(&viewModel, &LocalTableViewModel::rowsChanged, this, &BrivelGatewayLocalStudyTableView::showState);
    connect(m_model.get(), &LocalTableScreenModel::selectionChanged, this, &BrivelGatewayLocalStudyTableView::showState);
    connect(m_model.get(), &LocalStudiesScreenModel::presentedSeriesContextChanged, this,
            &BrivelGatewayLocalStudyTableView::presentSeriesSheet);
    connect(m_panel.get(), &LocalBrowserPanel::rowsActivated, this,
            [this](const QSet<QString>& ids) { m_model->primaryAction(ids); });
    connect(m_panel.get(), &LocalBrowserPanel::contextMenuRequested, this,
            [this](const QSet<QString>& ids, const QPoint& position) { contextMenu(ids)->exec(position); });
    // Sets the initial button state before any signal arrives.
    showState();
}

BrivelGatewayLocalStudyTableView::~BrivelGatewayLocalStudyTableView()
{
    delete m_sheet.data();   // a child window; goes before the model it was made from
}

LocalStudySeriesTableSheet* BrivelGatewayLocalStudyTableView::seriesSheet() const
{
    return m_sheet.data();
}

std::unique_ptr<QMenu> BrivelGatewayLocalStudyTableView::contextMenu(const QSet<QString>& ids)
{
    auto menu = std::make_unique<QMenu>(this);
    // Details appears only when the model allows it for these ids; Delete is always listed but may
    // be disabled.
    if (m_model->contextMenuHasDetails(ids)) {
        // The ids are captured by value, so each action uses the set the menu was built for.
        menu->addAction(QStringLiteral("Details"), this, [this, ids] { m_model->contextMenuDetails(ids); });
        menu->addSeparator();
    }
    QAction* remove = menu->addAction(QStringLiteral("Delete Selected"), this, [this, ids] { m_model->contextMenuDelete(ids); });
    remove->setEnabled(!m_model->isContextDeleteDisabled(ids));
    return menu;
}

void BrivelGatewayLocalStudyTableView::showState()
{
    m_loadingIndicator->setVisible(m_model->viewModel().isLoading());
    m_delete->setEnabled(!m_model->isDeleteDisabled());
    m_details->setEnabled(!m_model->isDetailsDisabled());
    m_refresh->setEnabled(!m_model->isRefreshDisabled());
}

void BrivelGatewayLocalStudyTableView::presentSeriesSheet()
{
    const std::optional<LocalStudySeriesContext>& context = m_model->presentedSeriesContext();
    // Without a context, or with a sheet already open, nothing happens, so at most one sheet
    // exists at a time.
    if (!context || m_sheet)
        return;
    auto sheet = std::make_unique<LocalStudySeriesTableSheet>(*context, m_services, this);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    // finished fires on both accept and reject, so the model learns of every close.
    connect(sheet.get(), &QDialog::finished, this, [this] { m_model->seriesClosed(); });
    m_sheet = sheet.release();   // deleted when it closes
    // open() shows the sheet window-modal and returns at once.
    m_sheet->open();
}
