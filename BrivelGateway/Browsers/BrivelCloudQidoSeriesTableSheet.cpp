/*
 * A dialog that shows one study's cloud series: a header with the study line and the Delete,
 * Refresh and Close buttons, a status row, a search field over a six-column table, and a sign-in
 * gate. The constructor builds the view model and the screen model over it, then wires the
 * buttons, the search field, the header clicks and the table selection into them. Every changed of
 * the screen model runs refresh, which redraws all widgets from the models. The table selection
 * and the screen model's selection follow each other both ways, and m_updatingSelection keeps
 * refresh's own reselection from being written back. The first show starts the first load through
 * appeared.
 */
#include "BrivelGateway/Browsers/BrivelCloudQidoSeriesTableSheet.h"

#include "BrivelGateway/WindowKit/CutTextToolTips.h"
#include "BrivelGateway/WindowKit/FittingLabel.h"
#include "BrivelGateway/WindowKit/StudyLineGiveWay.h"
#include "BrivelGateway/WindowKit/ActivityIndicator.h"
#include "BrivelGateway/WindowKit/CardText.h"
#include "BrivelGateway/WindowKit/DashboardLabel.h"
#include "BrivelGateway/WindowKit/GatewayColors.h"
#include "BrivelGateway/WindowKit/GatewayFonts.h"
#include "BrivelGateway/WindowKit/GatewaySymbols.h"
#include "BrivelGateway/Browsers/BrowserEmptyState.h"
#include "BrivelGateway/WindowKit/BrowserPillButton.h"
#include "BrivelGateway/Browsers/BrowserSignInGate.h"
#include "BrivelGateway/Settings/Settings.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QKeyEvent>
#include <QStackedWidget>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

using Field = BrivelCloudQidoSeriesTableViewModel::Field;

// Maps a column index to its sort field, so it must stay in the order of the header labels and of
// the cells in refresh. Column 0 sorts by the shown number text and column 3 by the raw date,
// while the date column shows the display date.
const Field columnFields[] = {Field::seriesNumberDisplay, Field::seriesDescription, Field::modality,
                              Field::seriesDateRaw,    Field::numberOfImages,    Field::seriesInstanceUID};

} // namespace

// The screen model holds a reference to the view model, so m_viewModel must stay declared before
// m_screen. That way it is built first and destroyed last. The device id function reads it from
// the services' settings each time a deletion batch starts.
BrivelCloudQidoSeriesTableSheet::BrivelCloudQidoSeriesTableSheet(const BrivelCloudSeriesStudyContext& study,
                                                                 const BrivelCloudBrowserServices& services,
                                                                 std::function<bool()> signedIn,
                                                                 std::function<void()> signIn, QWidget* parent)
    : QDialog(parent),
      m_viewModel(std::make_unique<BrivelCloudQidoSeriesTableViewModel>(
          study, services.logger, BrivelCloudQidoSeriesTableViewModel::Clock(),
          [&settings = services.settings] { return settings.deviceId(); })),
      m_screen(std::make_unique<BrivelCloudQidoSeriesScreenModel>(*m_viewModel, services.alerts, services.notifications,
                                                                  std::move(signedIn), std::move(signIn)))
{
    setWindowTitle(QStringLiteral("Brivel Cloud Series"));
    setMinimumSize(980, 560);
    setPalette(GatewayColors::darkPanelPalette());
    setAutoFillBackground(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(12);

    auto* header = new QHBoxLayout;
    header->setSpacing(10);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(4);
    titles->addWidget(dashboardLabel(QStringLiteral("Brivel Cloud Series"), GatewayFonts::system(19, QFont::DemiBold), Qt::white,
                                     this));
    // Elided in the middle so both the start and the end of the study line stay visible. With a
    // minimum width of 1 the label can shrink below its text width and does not force the header
    // wider.
    auto* studyLine = new FittingLabel(studyText(study), this);
    CardText::style(*studyLine, GatewayFonts::system(12, QFont::Medium), GatewayColors::white(0.7));
    studyLine->setElideMode(Qt::ElideMiddle);
    studyLine->setGiveWay(StudyLineGiveWay::of(studyText(study), study.studyDescription, study.studyInstanceUIDDisplay));
    studyLine->setMinimumWidth(1);
    titles->addWidget(studyLine);
    header->addLayout(titles, 1);
    // Shown only while a load runs; refresh sets its visibility.
    m_loading = new ActivityIndicator(14, this);
    header->addWidget(m_loading);
    using Tone = BrowserPillButton::Tone;
    m_delete = new BrowserPillButton(QStringLiteral("Delete Selected"), GatewaySymbols::trash, Tone::destructive, this);
    m_refresh = new BrowserPillButton(QStringLiteral("Refresh"), GatewaySymbols::arrowClockwise, Tone::plain, this);
    auto* close = new BrowserPillButton(QStringLiteral("Close"), GatewaySymbols::xmark, Tone::plain, this);
    // The buttons only call into the screen model, which decides whether anything happens; refresh
    // enables and disables them.
    connect(m_delete, &QAbstractButton::clicked, m_screen.get(), &BrivelCloudQidoSeriesScreenModel::requestDelete);
    connect(m_refresh, &QAbstractButton::clicked, m_screen.get(), &BrivelCloudQidoSeriesScreenModel::refresh);
    connect(close, &QAbstractButton::clicked, this, &QDialog::reject);
    header->addWidget(m_delete);
    header->addWidget(m_refresh);
    header->addWidget(close);
    layout->addLayout(header);

    auto* statusRow = new QHBoxLayout;
    statusRow->setSpacing(10);
    // Sized to the 12-pixel symbols that refresh draws into it.
    m_statusIcon = new QLabel(this);
    m_statusIcon->setObjectName(QStringLiteral("statusSymbol"));
    m_statusIcon->setFixedSize(12, 12);
    m_status = dashboardLabel({}, GatewayFonts::system(12), GatewayColors::white(0.72), this);
    // Ignored horizontally so a long status or error text never widens the dialog; refresh elides
    // it instead and keeps the full text in the tooltip.
    m_status->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_selectedCount = dashboardLabel({}, GatewayFonts::system(12, QFont::DemiBold), GatewayColors::white(0.72), this);
    // The deleting indicator and its label, shown by refresh only while a deletion runs.
    m_deleting = new QWidget(this);
    auto* deletingRow = new QHBoxLayout(m_deleting);
    deletingRow->setContentsMargins(0, 0, 0, 0);
    deletingRow->setSpacing(6);
    deletingRow->addWidget(new ActivityIndicator(12, m_deleting));
    deletingRow->addWidget(dashboardLabel(QStringLiteral("Deleting selected series…"),
                                          GatewayFonts::system(12, QFont::Medium), GatewayColors::white(0.72), m_deleting));
    statusRow->addWidget(m_statusIcon);
    statusRow->addWidget(m_status, 1);
    statusRow->addWidget(m_selectedCount);
    statusRow->addWidget(m_deleting);
    layout->addLayout(statusRow);

    // Page 0 holds the search field and the table, page 1 the sign-in gate; refresh picks the page
    // by the sign-in state.
    m_body = new QStackedWidget(this);
    auto* content = new QWidget(m_body);
    auto* contentLayout = new QVBoxLayout(content);
    contentLayout->setContentsMargins(0, 0, 0, 0);
    m_search = new QLineEdit(content);
    m_search->setPlaceholderText(QStringLiteral("Search series number, description, modality, series UID…"));
    m_search->setClearButtonEnabled(true);
    // Every keystroke filters the full list again, and the view model's changed then redraws the
    // table.
    connect(m_search, &QLineEdit::textChanged, this, [this](const QString& text) { m_viewModel->setSearchText(text); });
    contentLayout->addWidget(m_search);
    m_table = new QTableWidget(0, 6, content);
    m_table->setHorizontalHeaderLabels({QStringLiteral("Series #"), QStringLiteral("Description"), QStringLiteral("Modality"),
                                        QStringLiteral("Date"), QStringLiteral("Images"), QStringLiteral("Series UID")});
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_table->verticalHeader()->hide();
    m_table->setWordWrap(false);
    m_table->setTextElideMode(Qt::ElideMiddle);   // a long UID keeps both its ends
    m_table->setItemDelegate(new CutTextToolTips(m_table));
    // The description and UID columns take the spare width; the other columns keep their own
    // widths.
    m_table->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    m_table->horizontalHeader()->setSectionResizeMode(5, QHeaderView::Stretch);
    m_table->horizontalHeader()->setSortIndicatorShown(true);
    // Only the indicator is set here; the actual order is whatever the view model holds until a
    // header is clicked.
    m_table->horizontalHeader()->setSortIndicator(0, Qt::AscendingOrder);
    // Builds a multi-key sort. A click on the column that sorts first flips its direction. Any
    // other column moves to the front in ascending order, and the earlier keys stay behind it as
    // tie-breakers. For example, with Modality ascending, a click on Date gives Date ascending
    // then Modality ascending, and a second click gives Date descending then Modality ascending.
    connect(m_table->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int column) {
        const Field field = columnFields[column];
        QList<BrivelCloudQidoSeriesTableViewModel::SortKey> order = m_viewModel->sortOrder();
        Qt::SortOrder direction = Qt::AscendingOrder;
        if (!order.isEmpty() && order.first().field == field)
            direction = order.first().order == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder;
        order.removeIf([&](const auto& key) { return key.field == field; });
        order.prepend({field, direction});
        m_table->horizontalHeader()->setSortIndicator(column, direction);
        m_viewModel->setSortOrder(order);
    });
    // Ignored while refresh itself sets the selection. The ids of the rows now shown are dropped
    // and then added back from the table's selected rows, so ids of rows hidden by the search stay
    // selected. Table row i is the view model's filtered row i, because refresh writes the rows in
    // that order.
    connect(m_table->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        if (m_updatingSelection)
            return;
        QSet<QString> selected = m_screen->selectedSeriesIDs();
        for (const BrivelCloudQidoSeriesRow& row : m_viewModel->filteredRows())
            selected.remove(row.id);
        for (const QModelIndex& index : m_table->selectionModel()->selectedRows())
            selected.insert(m_viewModel->filteredRows().value(index.row()).id);
        // The screen model's changed then runs refresh, which sets the same selection again under
        // the guard.
        setSelectedSeriesIDs(selected);
    });
    contentLayout->addWidget(m_table, 1);
    // The empty-state overlay sits on the table's viewport, so it covers the rows area but not the
    // header.
    m_empty = new BrowserEmptyState(m_table->viewport());
    m_body->addWidget(content);

    auto* gate = new BrowserSignInGate(QStringLiteral("Sign in to load Brivel Cloud series."), m_body);
    connect(gate, &BrowserSignInGate::signInRequested, m_screen.get(), &BrivelCloudQidoSeriesScreenModel::requestSignIn);
    m_body->addWidget(gate);
    layout->addWidget(m_body, 1);

    // The first refresh sets all widgets before the dialog is shown; later ones follow every
    // changed.
    connect(m_screen.get(), &BrivelCloudQidoSeriesScreenModel::changed, this, &BrivelCloudQidoSeriesTableSheet::refresh);
    refresh();
}

BrivelCloudQidoSeriesTableSheet::~BrivelCloudQidoSeriesTableSheet() = default;

QString BrivelCloudQidoSeriesTableSheet::studyText(const BrivelCloudSeriesStudyContext& study)
{
    // The one-call arg with several values replaces all markers in a single pass, so a value that
    // contains "%2" or a similar marker is inserted as it is and not expanded again.
    return QStringLiteral("Study: %1 | Patient: %2 (%3) | UID: %4")
        .arg(study.studyDescription, study.patientName, study.patientID, study.studyInstanceUIDDisplay);
}

void BrivelCloudQidoSeriesTableSheet::showEvent(QShowEvent* event)
{
    // Called on every show; appeared itself starts the load only once.
    QDialog::showEvent(event);
    m_screen->appeared();
}

void BrivelCloudQidoSeriesTableSheet::keyPressEvent(QKeyEvent* event)
{
    // The delete command while the sheet has the focus; the search field keeps its own keys.
    if (event->matches(QKeySequence::Delete) || event->key() == Qt::Key_Backspace) {
        // The screen model checks whether deleting is allowed, so the key does nothing with no
        // selection or while loading or deleting.
        m_screen->requestDelete();
        return;
    }
    QDialog::keyPressEvent(event);
}

void BrivelCloudQidoSeriesTableSheet::refresh()
{
    const BrivelCloudQidoSeriesScreenModel& screen = *m_screen;
    const BrivelCloudQidoSeriesTableViewModel& model = *m_viewModel;
    m_body->setCurrentIndex(screen.isSignedIn() ? 0 : 1);
    m_loading->setVisible(model.isLoading());
    m_delete->setEnabled(!screen.isDeleteDisabled());
    m_refresh->setEnabled(!screen.isRefreshDisabled());
    const QString status = screen.statusText();
    // While the label has no width yet or the dialog is hidden, a very large width leaves the text
    // unelided. The tooltip always carries the full text.
    const int width = m_status->width() > 0 && isVisible() ? m_status->width() : 10000;
    m_status->setText(m_status->fontMetrics().elidedText(status, Qt::ElideRight, width));
    const bool failed = screen.hasFailed();
    // A failure shows the red warning symbol; otherwise the clock symbol appears once a refresh
    // has finished. With neither, the icon is hidden below.
    if (failed)
        m_statusIcon->setPixmap(GatewaySymbols::pixmap(GatewaySymbols::exclamationmarkTriangleFill,
                                                       GatewayColors::withOpacity(GatewayColors::red(), 0.9), 12,
                                                       devicePixelRatioF()));
    else if (model.lastUpdatedAt())
        m_statusIcon->setPixmap(GatewaySymbols::pixmap(GatewaySymbols::clock, GatewayColors::white(0.62), 12, devicePixelRatioF()));
    m_statusIcon->setVisible(failed || model.lastUpdatedAt());
    m_status->setToolTip(status);
    m_selectedCount->setText(screen.selectedCountText());
    m_deleting->setVisible(model.isDeleting());

    // Set while the rows are rewritten and the selection is replaced. Resizing the row count and
    // selecting both emit selectionChanged, and without the guard those signals would overwrite
    // the screen model's selection.
    m_updatingSelection = true;
    const QList<BrivelCloudQidoSeriesRow>& rows = model.filteredRows();
    // Existing items are reused and only missing ones are created; rows beyond the new count are
    // removed by setRowCount.
    m_table->setRowCount(static_cast<int>(rows.size()));
    for (int row = 0; row < rows.size(); ++row) {
        const BrivelCloudQidoSeriesRow& series = rows.at(row);
        // Same order as columnFields and the header labels.
        const QString cells[] = {series.seriesNumberDisplay, series.seriesDescription,          series.modality,
                                 series.seriesDateDisplay,   QString::number(series.numberOfImages), series.seriesInstanceUID};
        for (int column = 0; column < 6; ++column) {
            QTableWidgetItem* item = m_table->item(row, column);
            if (!item) {
                item = new QTableWidgetItem;
                m_table->setItem(row, column, item);
            }
            item->setText(cells[column]);
        }
    }
    // One selection for all rows: selecting row by row would replace it at each row.
    QItemSelection selection;
    for (int row = 0; row < rows.size(); ++row) {
        if (screen.selectedSeriesIDs().contains(rows.at(row).id))
            selection.select(m_table->model()->index(row, 0), m_table->model()->index(row, m_table->columnCount() - 1));
    }
    // ClearAndSelect drops table rows that are no longer selected. Ids of rows the search hides
    // stay in the screen model because they have no table row here.
    m_table->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
    m_updatingSelection = false;
    using EmptyState = BrivelCloudQidoSeriesScreenModel::EmptyStateKind;
    // No kind means there are rows, so the overlay hides. Loading shows text without a symbol,
    // failure the red warning, and nothing found the stack symbol.
    const std::optional<EmptyState> empty = screen.emptyStateKind();
    if (!empty)
        m_empty->hide();
    else if (*empty == EmptyState::loading)
        m_empty->showState({}, {}, screen.emptyStateText());
    else if (*empty == EmptyState::failed)
        m_empty->showState(GatewaySymbols::exclamationmarkTriangleFill, GatewayColors::withOpacity(GatewayColors::red(), 0.9),
                           screen.emptyStateText());
    else
        m_empty->showState(GatewaySymbols::squareStack3dUp, GatewayColors::white(0.55), screen.emptyStateText());
}
