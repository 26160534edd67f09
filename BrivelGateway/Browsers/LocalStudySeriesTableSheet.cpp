/*
 * Builds the series sheet: a study line with the title, the study's text, a loading indicator and
 * the Delete, Refresh and Close buttons, above a LocalBrowserPanel that binds to a new
 * LocalSeriesSheetModel and a table model made from seriesColumns(). showState() keeps the
 * indicator and the Delete and Refresh buttons in step with the view model's state and the
 * selection. It runs on every change of either, and once at the end of construction.
 */
#include "BrivelGateway/Browsers/LocalStudySeriesTableSheet.h"

#include "BrivelGateway/WindowKit/ActivityIndicator.h"
#include "BrivelGateway/WindowKit/GatewayColors.h"
#include "BrivelGateway/WindowKit/GatewayFonts.h"
#include "BrivelGateway/WindowKit/GatewaySymbols.h"
#include "BrivelGateway/WindowKit/BrowserPillButton.h"
#include "BrivelGateway/Browsers/LocalBrowserPanel.h"
#include "BrivelGateway/Browsers/LocalRowsTableModel.h"
#include "BrivelGateway/Browsers/LocalSeriesSheetModel.h"
#include "BrivelGateway/WindowKit/CardText.h"
#include "BrivelGateway/WindowKit/DashboardLabel.h"
#include "BrivelGateway/WindowKit/FittingLabel.h"
#include "BrivelGateway/WindowKit/StudyLineGiveWay.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {

using SeriesRow = LocalStudySeriesRow;
using SeriesField = SeriesRow::Field;

// Each column pairs a header, the text it shows, the field it sorts by and its sizing; Description
// fits its texts, and Series UID takes the default sizing.
std::vector<LocalRowsTableModel<SeriesRow>::Column> seriesColumns()
{
    return {
        {QStringLiteral("Series #"), [](const SeriesRow& row) { return row.seriesNumberDisplay; }, SeriesField::seriesNumberSort, {70, 80, 100}},
        {QStringLiteral("Description"), [](const SeriesRow& row) { return row.seriesDescription; }, SeriesField::seriesDescription, {.fitsTexts = true}},
        {QStringLiteral("Modality"), [](const SeriesRow& row) { return row.modality; }, SeriesField::modality, {80, 90, 110}},
        {QStringLiteral("Synced State"), [](const SeriesRow& row) { return row.syncStateDisplay; }, SeriesField::syncStateSortKey, {110, 120, 150}},
        {QStringLiteral("Images"), [](const SeriesRow& row) { return QString::number(row.imageCount); }, SeriesField::imageCount, {70, 80, 100}},
        {QStringLiteral("Series UID"), [](const SeriesRow& row) { return row.seriesInstanceUID; }, SeriesField::seriesInstanceUID, {}},
    };
}

} // namespace

LocalStudySeriesTableSheet::LocalStudySeriesTableSheet(LocalStudySeriesContext study, LocalBrowserServices services,
                                                       QWidget* parent)
    : QDialog(parent), m_model(std::make_unique<LocalSeriesSheetModel>(std::move(study), services))
{
    setWindowTitle(title);
    // Window-modal blocks input only to the parent window, the local studies screen, while the
    // sheet is open.
    setWindowModality(Qt::WindowModal);
    QVBoxLayout* column = LocalBrowserPanel::layOut(*this, minimumContentSize);

    auto* studyLine = new QHBoxLayout;
    studyLine->setSpacing(12);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(4);
    titles->addWidget(dashboardLabel(title, GatewayFonts::system(19, QFont::DemiBold), Qt::white, this));
    auto* studyText = new FittingLabel(m_model->studyText(), this);
    CardText::style(*studyText, GatewayFonts::system(12, QFont::Medium), GatewayColors::white(0.7));
    studyText->setElideMode(Qt::ElideMiddle);
    studyText->setGiveWay(StudyLineGiveWay::of(m_model->studyText(), m_model->study().studyDescription,
                                               m_model->study().studyInstanceUID));
    // An explicit minimum width of 1 lets the layout shrink the label below its text's width,
    // leaving the shortening to the label's middle elision.
    studyText->setMinimumWidth(1);
    titles->addWidget(studyText);
    // Stretch 1 gives the titles all spare width, so the indicator and buttons keep their own
    // size.
    studyLine->addLayout(titles, 1);
    studyLine->addSpacing(10);
    m_loadingIndicator = new ActivityIndicator(14, this);
    studyLine->addWidget(m_loadingIndicator, 0, Qt::AlignTop);
    m_delete = new BrowserPillButton(QStringLiteral("Delete Selected"), GatewaySymbols::trash, BrowserPillButton::Tone::destructive, this);
    m_refresh = new BrowserPillButton(QStringLiteral("Refresh"), GatewaySymbols::arrowClockwise, BrowserPillButton::Tone::plain, this);
    auto* close = new BrowserPillButton(QStringLiteral("Close"), GatewaySymbols::xmark, BrowserPillButton::Tone::plain, this);
    // The casts give the initializer list the single element type QWidget*.
    for (QWidget* button : {static_cast<QWidget*>(m_delete), static_cast<QWidget*>(m_refresh), static_cast<QWidget*>(close)})
        studyLine->addWidget(button, 0, Qt::AlignTop);
    column->addLayout(studyLine);

    LocalStudySeriesTableViewModel& viewModel = m_model->viewModel();
    m_panel = std::make_unique<LocalBrowserPanel>(
        *m_model, std::make_unique<LocalRowsTableModel<SeriesRow>>(viewModel, seriesColumns()), services.alerts,
        LocalBrowserPanel::Texts{QStringLiteral("Search series number, description, modality, synced state, series UID..."),
                                 GatewaySymbols::squareStack3dUp},
        this);
    column->addWidget(m_panel.get(), 1);

    connect(m_delete, &QAbstractButton::clicked, this, [this] { m_model->requestDelete(); });
    connect(m_refresh, &QAbstractButton::clicked, this, [this] { m_model->refresh(); });
    // Close only rejects the dialog; no other result is set.
    connect(close, &QAbstractButton::clicked, this, &QDialog::reject);
    // Delete and Refresh depend on the loading and deleting flags, so each change of the view
    // model re-runs showState().
    connect(&viewModel, &LocalTableViewModel::changed, this, &LocalStudySeriesTableSheet::showState);
    // Delete also depends on the selection being non-empty, so selection changes re-run it as
    // well.
    connect(m_model.get(), &LocalTableScreenModel::selectionChanged, this, &LocalStudySeriesTableSheet::showState);
    // Runs once here so the buttons and the indicator start right before any signal arrives.
    showState();
}

LocalStudySeriesTableSheet::~LocalStudySeriesTableSheet() = default;

void LocalStudySeriesTableSheet::showState()
{
    m_loadingIndicator->setVisible(m_model->viewModel().isLoading());
    // isDeleteDisabled() is true while loading or deleting, or with nothing selected.
    m_delete->setEnabled(!m_model->isDeleteDisabled());
    m_refresh->setEnabled(!m_model->isRefreshDisabled());
}
