/*
 * Builds the cloud studies window: a header with Query and Delete Selected, a status row, the
 * filter panel, the search field and the table, and a sign-in gate that a stacked widget swaps in
 * for all of them while signed out. Controls write the user's input into the view model or the
 * screen model; each screen model change, which includes each view model change, and each auth
 * change calls refresh, which redraws everything from the models: filter controls, table
 * selection, empty state, a pending delete confirmation and the series sheet. m_updatingSelection
 * keeps the selection that refresh writes from being read back as the user's. Delete confirmations
 * run one at a time as modal alerts scheduled from refresh.
 */
#include "BrivelGateway/Browsers/BrivelCloudQidoStudyTableView.h"

#include "BrivelGateway/App/BrivelAuthViewModel.h"
#include "BrivelGateway/App/GatewayAlerts.h"
#include "BrivelGateway/App/GatewayPrompts.h"
#include "BrivelGateway/Browsers/BrivelCloudQidoSeriesTableSheet.h"
#include "BrivelGateway/Browsers/BrivelCloudStudyDetailsDelegate.h"
#include "BrivelGateway/WindowKit/CutTextToolTips.h"
#include "BrivelGateway/WindowKit/FittedColumns.h"
#include "BrivelGateway/WindowKit/ActivityIndicator.h"
#include "BrivelGateway/WindowKit/BrowserPillButton.h"
#include "BrivelGateway/WindowKit/BrowserSearchField.h"
#include "BrivelGateway/WindowKit/DashboardLabel.h"
#include "BrivelGateway/WindowKit/GatewayColors.h"
#include "BrivelGateway/WindowKit/GatewayFonts.h"
#include "BrivelGateway/WindowKit/GatewaySymbols.h"
#include "BrivelGateway/Browsers/BrowserEmptyState.h"
#include "BrivelGateway/Browsers/BrowserSignInGate.h"
#include "BrivelGateway/Events/NotificationCenter.h"
#include "BrivelGateway/Events/NotificationNames.h"
#include "BrivelGateway/Settings/Settings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QStackedWidget>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

#include <utility>

namespace {

using CloudField = BrivelCloudQidoStudyTableViewModel::Field;

// The text's colour is the palette's: a style sheet's colour would also dim the placeholder to half
// of it, too faint on the field's fill.
const QString boxStyle = QStringLiteral("background: rgba(255,255,255,0.07); border: 1px solid rgba(255,255,255,0.12);"
                                        " border-radius: 7px; font-size: 12px; font-weight: 500; padding: 6px 8px;");

} // namespace

BrivelCloudQidoStudyTableView::BrivelCloudQidoStudyTableView(const BrivelCloudBrowserServices& services,
                                                             QWidget* parent)
    : QWidget(parent), m_services(services),
      m_viewModel(std::make_unique<BrivelCloudQidoStudyTableViewModel>(
          services.logger, BrivelCloudQidoStudyTableViewModel::Clock(),
          [&settings = services.settings] { return settings.deviceId(); }))
{
    // The prompts object is held through QPointer, so the sign-in request checks that it still
    // exists before using it.
    QPointer<GatewayPrompts> prompts(&services.prompts);
    NotificationCenter* center = &services.notifications;
    BrivelAuthViewModel* auth = &services.auth;
    // The screen model is built after the view model because it keeps a reference to it.
    m_screen = std::make_unique<BrivelCloudQidoStudyScreenModel>(
        *m_viewModel, services.notifications, [auth] { return auth->isSignedIn(); },
        [prompts, center] {
            // The sign-in sheet shows on the dashboard, which comes forward for it.
            if (prompts)
                prompts->setShowSignInSheet(true);
            center->post(NotificationNames::openDashboard);
        });
    setMinimumSize(1120, 620);
    setFocusPolicy(Qt::StrongFocus);
    // White text on the dark window of the gateway's other windows.
    setPalette(GatewayColors::darkPanelPalette());
    setAutoFillBackground(true);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(12);
    layout->addWidget(makeHeader());

    auto* statusRow = new QHBoxLayout;
    statusRow->setSpacing(10);
    m_statusIcon = new QLabel(this);
    // The ignored horizontal policy lets the label shrink below its text's width; layoutStatus
    // then elides the text to the width it gets.
    m_status = dashboardLabel({}, GatewayFonts::system(12, QFont::Normal), GatewayColors::white(0.72), this);
    m_status->setMinimumHeight(18);
    m_status->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_selectedCount = dashboardLabel({}, GatewayFonts::system(12, QFont::DemiBold), GatewayColors::white(0.72), this);
    // The "Deleting" group is shown by refresh only while the view model deletes.
    m_deleting = new QWidget(this);
    auto* deletingRow = new QHBoxLayout(m_deleting);
    deletingRow->setContentsMargins(0, 0, 0, 0);
    deletingRow->addWidget(new ActivityIndicator(12, m_deleting));
    deletingRow->addWidget(dashboardLabel(QStringLiteral("Deleting selected studies…"),
                                          GatewayFonts::system(12, QFont::Medium), GatewayColors::white(0.72), m_deleting));
    statusRow->addWidget(m_statusIcon);
    statusRow->addWidget(m_status, 1);
    statusRow->addWidget(m_selectedCount);
    statusRow->addWidget(m_deleting);
    statusRow->addSpacing(8);
    layout->addLayout(statusRow);

    m_body = new QStackedWidget(this);
    auto* signedIn = new QWidget(m_body);
    auto* signedInLayout = new QVBoxLayout(signedIn);
    signedInLayout->setContentsMargins(0, 0, 0, 0);
    signedInLayout->setSpacing(12);
    signedInLayout->addWidget(makeFiltersPanel());
    signedInLayout->addWidget(makeSearchBox());

    m_model = new BrivelCloudQidoStudyTableModel(*m_viewModel, this);
    m_table = new QTableView(signedIn);
    m_table->setModel(m_model);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_table->verticalHeader()->hide();
    m_table->setWordWrap(false);
    // Whose study a row is shows whole while there is room: name, ID, description and accession fit
    // their texts, the widest giving way when the window is narrow, and the UID takes what room is
    // left, shortened in its middle. A cut value shows whole as a tooltip.
    m_table->setTextElideMode(Qt::ElideMiddle);
    m_table->setItemDelegate(new CutTextToolTips(m_table));
    m_table->horizontalHeader()->setStretchLastSection(true);
    m_table->horizontalHeader()->setMinimumSectionSize(60);
    using Model = BrivelCloudQidoStudyTableModel;
    // Fixed widths for the short columns; the fitted columns and the stretched last one share the
    // rest.
    for (const auto& [column, width] : std::initializer_list<std::pair<int, int>>{
             {Model::modality, 72}, {Model::date, 90}, {Model::time, 72}, {Model::images, 62}})
        m_table->setColumnWidth(column, width);
    m_table->horizontalHeader()->setSectionsClickable(true);
    m_table->horizontalHeader()->setSortIndicatorShown(true);
    // Section -1 shows no arrow at the start, since the starting order is the view model's
    // default, not a column's.
    m_table->horizontalHeader()->setSortIndicator(-1, Qt::DescendingOrder);
    m_table->setColumnWidth(BrivelCloudQidoStudyTableModel::details, 108);
    new FittedColumns(*m_table, {Model::patientName, Model::patientID, Model::description, Model::accession});   // owned by the table
    // A click on the column that sorts first flips its direction; any other sortable column
    // becomes the first key, ascending, and its earlier place in the order is dropped, so each
    // field appears once and older keys break ties. Example: order [date desc, name asc]; a click
    // on Patient Name gives [name asc, date desc], and a second click gives [name desc, date
    // desc].
    connect(m_table->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int column) {
        const std::optional<CloudField> field = BrivelCloudQidoStudyTableModel::sortField(column);
        if (!field)
            return;
        QList<BrivelCloudQidoStudyTableViewModel::SortKey> order = m_viewModel->sortOrder();
        Qt::SortOrder direction = Qt::AscendingOrder;
        if (!order.isEmpty() && order.first().field == *field)
            direction = order.first().order == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder;
        order.removeIf([&](const auto& key) { return key.field == *field; });
        order.prepend({*field, direction});
        m_table->horizontalHeader()->setSortIndicator(column, direction);
        m_viewModel->setSortOrder(order);
    });
    connect(m_table->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        // Selections that refresh writes are not read back, or reselecting rows would loop through
        // setSelectedStudyIDs.
        if (m_updatingSelection)
            return;
        // Rows the search hides stay selected; the visible rows follow the table.
        QSet<QString> selected = m_screen->selectedStudyIDs();
        for (int row = 0; row < m_model->rowCount(); ++row)
            selected.remove(m_model->index(row, 0).data(Qt::UserRole).toString());
        for (const QModelIndex& index : m_table->selectionModel()->selectedRows())
            selected.insert(index.data(Qt::UserRole).toString());
        m_screen->setSelectedStudyIDs(selected);
    });
    m_table->setItemDelegateForColumn(BrivelCloudQidoStudyTableModel::details, new BrivelCloudStudyDetailsDelegate(m_table));
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // A double-click opens a series sheet only when exactly one study is selected.
    connect(m_table, &QTableView::doubleClicked, this, [this] { openSeriesSheetForSelection(); });
    // The empty state is drawn over the table's viewport, and the filter on that viewport catches
    // presses on Details buttons.
    m_empty = new BrowserEmptyState(m_table->viewport());
    m_table->viewport()->installEventFilter(this);
    signedInLayout->addWidget(m_table, 1);
    // The signed-in body is page 0 and the gate page 1; refresh picks the page by these indexes.
    m_body->addWidget(signedIn);
    m_body->addWidget(makeGate());
    layout->addWidget(m_body, 1);

    connect(m_screen.get(), &BrivelCloudQidoStudyScreenModel::changed, this, &BrivelCloudQidoStudyTableView::refresh);
    connect(&services.auth, &BrivelAuthViewModel::changed, this, &BrivelCloudQidoStudyTableView::refresh);
    // Draws the first state before any model change arrives.
    refresh();
}

BrivelCloudQidoStudyTableView::~BrivelCloudQidoStudyTableView() = default;

QWidget* BrivelCloudQidoStudyTableView::makeHeader()
{
    auto* header = new QWidget(this);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    row->addWidget(
        dashboardLabel(QStringLiteral("Brivel Cloud Studies"), GatewayFonts::system(19, QFont::DemiBold), Qt::white, header));
    row->addStretch(1);
    m_loading = new ActivityIndicator(14, header);
    row->addWidget(m_loading);
    using Tone = BrowserPillButton::Tone;
    m_delete = new BrowserPillButton(QStringLiteral("Delete Selected"), GatewaySymbols::trash, Tone::destructive, header);
    m_query = new BrowserPillButton(QStringLiteral("Query"), GatewaySymbols::line3HorizontalDecreaseCircle, Tone::accent,
                                    header);
    connect(m_delete, &QAbstractButton::clicked, this, [this] { m_screen->requestDelete(); });
    // Every Query click goes to the screen model, which does nothing while signed out.
    connect(m_query, &QAbstractButton::clicked, this,
            [this] { m_screen->startQuery(QStringLiteral("manual_query_button")); });
    row->addWidget(m_delete);
    row->addWidget(m_query);
    return header;
}

QWidget* BrivelCloudQidoStudyTableView::makeFiltersPanel()
{
    auto* panel = new QFrame(this);
    panel->setObjectName(QStringLiteral("filtersPanel"));
    panel->setStyleSheet(QStringLiteral("#filtersPanel { background: rgba(255,255,255,0.045);"
                                        " border: 1px solid rgba(255,255,255,0.1); border-radius: 10px; }"));
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setSpacing(10);

    auto* top = new QHBoxLayout;
    top->setSpacing(8);
    top->addWidget(dashboardLabel(QStringLiteral("Query Filters"), GatewayFonts::system(12, QFont::DemiBold),
                                  GatewayColors::white(0.9), panel));
    top->addStretch(1);
    m_clearFilters = new BrowserPillButton(QStringLiteral("Clear Filters"), {}, BrowserPillButton::Tone::quiet, panel);
    // Clear Filters resets the view model's filters and drops the selection; the refresh that
    // follows writes the cleared values back into the controls.
    connect(m_clearFilters, &QAbstractButton::clicked, this, [this] {
        m_viewModel->clearFilters();
        m_screen->setSelectedStudyIDs({});
    });
    top->addWidget(m_clearFilters);
    layout->addLayout(top);

    const auto column = [panel](const QString& title, QWidget* control) {
        auto* box = new QVBoxLayout;
        box->setSpacing(4);
        box->addWidget(
            dashboardLabel(title, GatewayFonts::system(11, QFont::DemiBold), GatewayColors::white(0.68), panel));
        box->addWidget(control);
        return box;
    };
    // Six text fields, three per row; their order must match the texts arrays of writeFilters and
    // refresh, which pair fields and filters by position.
    const struct {
        const char* title;
        const char* placeholder;
    } fields[] = {{"Patient Name", "Patient Name"},      {"Patient ID", "Patient ID"},
                  {"Accession", "Accession Number"},     {"Description", "Study Description"},
                  {"Physician", "Referring Physician"}, {"Institution", "Institution"}};
    QHBoxLayout* fieldRow = nullptr;
    for (const auto& field : fields) {
        // A new row starts when there is none yet or the current one already holds three columns.
        if (!fieldRow || fieldRow->count() == 3) {
            fieldRow = new QHBoxLayout;
            fieldRow->setSpacing(10);
            layout->addLayout(fieldRow);
        }
        auto* edit = new QLineEdit(panel);
        edit->setPlaceholderText(QString::fromUtf8(field.placeholder));
        edit->setFrame(false);
        edit->setStyleSheet(boxStyle);
        QPalette colours = edit->palette();
        colours.setColor(QPalette::Text, GatewayColors::white(0.94));
        edit->setPalette(colours);
        // textEdited fires only on the user's edits, so the setText calls of refresh are not
        // written back as filters.
        connect(edit, &QLineEdit::textEdited, this, [this] { writeFilters(); });
        // Return in any text field runs the query with the filters as they stand.
        connect(edit, &QLineEdit::returnPressed, this, [this] { m_screen->startQuery(QStringLiteral("filter_submit")); });
        m_filterFields << edit;
        fieldRow->addLayout(column(QString::fromUtf8(field.title), edit), 1);
    }

    auto* lastRow = new QHBoxLayout;
    lastRow->setSpacing(10);
    m_modality = new QComboBox(panel);
    // "Any" carries empty data, which writeFilters stores as an empty modality filter.
    m_modality->addItem(QStringLiteral("Any"), QString());
    for (const QString& code : BrivelCloudQidoStudyScreenModel::modalityOptions())
        m_modality->addItem(code, code);
    // activated fires only on the user's choice, so the setCurrentIndex of refresh does not write
    // filters again.
    connect(m_modality, &QComboBox::activated, this, [this] { writeFilters(); });
    lastRow->addLayout(column(QStringLiteral("Modality"), m_modality), 1);

    auto* birth = new QWidget(panel);
    auto* birthRow = new QHBoxLayout(birth);
    birthRow->setContentsMargins(0, 0, 0, 0);
    birthRow->setSpacing(10);
    m_birthDate = new QDateEdit(birth);
    m_birthDate->setCalendarPopup(true);
    m_anyBirthDate = new QCheckBox(QStringLiteral("Any"), birth);
    // dateChanged and toggled also fire on setDate and setChecked, so refresh blocks these three
    // widgets' signals while it sets them.
    connect(m_birthDate, &QDateEdit::dateChanged, this, [this] { writeFilters(); });
    connect(m_anyBirthDate, &QCheckBox::toggled, this, [this] { writeFilters(); });
    birthRow->addWidget(m_birthDate);
    birthRow->addWidget(m_anyBirthDate);
    birthRow->addStretch(1);
    lastRow->addLayout(column(QStringLiteral("Date of Birth"), birth), 1);

    auto* study = new QWidget(panel);
    auto* studyRow = new QHBoxLayout(study);
    studyRow->setContentsMargins(0, 0, 0, 0);
    studyRow->setSpacing(10);
    m_studyDateMode = new QComboBox(study);
    m_studyDateMode->setFixedWidth(110);
    // The items follow the order of allStudyDateFilterModes, and writeFilters and refresh map
    // between item index and mode by that order.
    for (const BrivelCloudStudyDateFilterMode mode : allStudyDateFilterModes())
        m_studyDateMode->addItem(studyDateFilterModeTitle(mode));
    m_customDate = new QDateEdit(study);
    m_customDate->setCalendarPopup(true);
    connect(m_studyDateMode, &QComboBox::activated, this, [this] { writeFilters(); });
    connect(m_customDate, &QDateEdit::dateChanged, this, [this] { writeFilters(); });
    studyRow->addWidget(m_studyDateMode);
    studyRow->addWidget(m_customDate);
    studyRow->addStretch(1);
    lastRow->addLayout(column(QStringLiteral("Study Date"), study), 1);
    layout->addLayout(lastRow);
    return panel;
}

QWidget* BrivelCloudQidoStudyTableView::makeSearchBox()
{
    m_searchField =
        new BrowserSearchField(QStringLiteral("Search patient, ID, description, accession, modality, study UID…"), this);
    connect(m_searchField, &BrowserSearchField::textEdited, this,
            [this](const QString& text) { m_viewModel->setSearchText(text); });
    connect(m_searchField, &BrowserSearchField::clearRequested, this, [this] {
        m_viewModel->setSearchText({});
        m_viewModel->applySearchAndSort();
    });
    return m_searchField;
}

QWidget* BrivelCloudQidoStudyTableView::makeGate()
{
    auto* gate = new BrowserSignInGate(QStringLiteral("Sign in to load Brivel Cloud studies."), this);
    connect(gate, &BrowserSignInGate::signInRequested, this, [this] { m_screen->requestSignIn(); });
    return gate;
}

void BrivelCloudQidoStudyTableView::writeFilters()
{
    // Starts from the current filters so the two dates keep their time parts; only the date comes
    // from each date edit.
    BrivelCloudQidoStudyFilters filters = m_viewModel->filters();
    QString* texts[] = {&filters.patientNameFilter,      &filters.patientIDFilter,          &filters.accessionNumberFilter,
                        &filters.studyDescriptionFilter, &filters.referringPhysicianFilter, &filters.institutionNameFilter};
    // Pairs each text field with the filter at the same position.
    for (qsizetype i = 0; i < m_filterFields.size(); ++i)
        *texts[i] = m_filterFields.at(i)->text();
    filters.modalityFilter = m_modality->currentData().toString();
    filters.usePatientBirthDateFilter = !m_anyBirthDate->isChecked();
    filters.patientBirthDateFilter = QDateTime(m_birthDate->date(), filters.patientBirthDateFilter.time());
    // An index outside the list gives a default-constructed mode from value.
    filters.studyDateFilterMode = allStudyDateFilterModes().value(m_studyDateMode->currentIndex());
    filters.customStudyDateFilter = QDateTime(m_customDate->date(), filters.customStudyDateFilter.time());
    m_viewModel->setFilters(filters);
}

void BrivelCloudQidoStudyTableView::refresh()
{
    const bool signedIn = m_screen->isSignedIn();
    const BrivelCloudQidoStudyTableViewModel& model = *m_viewModel;
    // Page 1, the gate, replaces filters and table while signed out.
    m_body->setCurrentIndex(signedIn ? 0 : 1);
    m_loading->setVisible(model.isLoading());
    m_delete->setEnabled(!m_screen->isDeleteDisabled());
    m_query->setEnabled(!m_screen->isQueryDisabled());
    // Clearing filters is blocked while a query loads.
    m_clearFilters->setEnabled(!model.isLoading());

    using Kind = BrivelCloudQidoStudyScreenModel::StatusKind;
    const Kind kind = m_screen->statusKind();
    m_statusText = m_screen->statusText();
    layoutStatus();
    // The tooltip carries the whole error, since the line may be cut.
    m_status->setToolTip(kind == Kind::error ? m_statusText : QString());
    if (kind == Kind::error)
        m_statusIcon->setPixmap(GatewaySymbols::pixmap(GatewaySymbols::exclamationmarkTriangleFill,
                                                       GatewayColors::withOpacity(GatewayColors::red(), 0.9), 12));
    else if (kind == Kind::lastRefresh)
        m_statusIcon->setPixmap(GatewaySymbols::pixmap(QStringLiteral("clock"), GatewayColors::white(0.62), 12));
    // The icon is shown only for an error or a refresh time; for hints the last pixmap stays but
    // is hidden.
    m_statusIcon->setVisible(kind == Kind::error || kind == Kind::lastRefresh);
    m_selectedCount->setText(m_screen->selectedCountText());
    m_selectedCount->setVisible(!m_selectedCount->text().isEmpty());
    m_deleting->setVisible(model.isDeleting());

    // The filter controls show the view model's values (Clear Filters changes them from there).
    const BrivelCloudQidoStudyFilters& filters = model.filters();
    const QString texts[] = {filters.patientNameFilter,      filters.patientIDFilter,          filters.accessionNumberFilter,
                             filters.studyDescriptionFilter, filters.referringPhysicianFilter, filters.institutionNameFilter};
    // setText only where the text differs, which leaves the cursor alone in the field being typed
    // in.
    for (qsizetype i = 0; i < m_filterFields.size(); ++i) {
        if (m_filterFields.at(i)->text() != texts[i])
            m_filterFields.at(i)->setText(texts[i]);
    }
    // The blockers last until refresh returns; the combo boxes need none, since their writes go
    // through activated.
    const QSignalBlocker blockBirth(m_birthDate);
    const QSignalBlocker blockAny(m_anyBirthDate);
    const QSignalBlocker blockCustom(m_customDate);
    m_modality->setCurrentIndex(qMax(0, m_modality->findData(filters.modalityFilter)));
    m_anyBirthDate->setChecked(!filters.usePatientBirthDateFilter);
    // Neither date can be set later than today.
    m_birthDate->setMaximumDate(QDate::currentDate());
    m_birthDate->setDate(filters.patientBirthDateFilter.date());
    m_birthDate->setEnabled(filters.usePatientBirthDateFilter);
    // A mode missing from the list gives index -1, which leaves the combo box with no current
    // item.
    m_studyDateMode->setCurrentIndex(static_cast<int>(allStudyDateFilterModes().indexOf(filters.studyDateFilterMode)));
    m_customDate->setMaximumDate(QDate::currentDate());
    m_customDate->setDate(filters.customStudyDateFilter.date());
    m_customDate->setEnabled(filters.studyDateFilterMode == BrivelCloudStudyDateFilterMode::custom);

    m_searchField->showText(model.searchText());

    // Marks the reload and reselection below as the program's own, so the selection handler
    // ignores them.
    m_updatingSelection = true;
    m_model->reload();
    QItemSelection selection;
    // Each row whose id is selected in the screen model is selected from its first to its last
    // column; ids hidden by the search stay selected in the screen model.
    for (int row = 0; row < m_model->rowCount(); ++row) {
        const QModelIndex index = m_model->index(row, 0);
        if (m_screen->selectedStudyIDs().contains(index.data(Qt::UserRole).toString()))
            selection.select(index, m_model->index(row, m_model->columnCount() - 1));
    }
    // ClearAndSelect replaces the table's selection with exactly these rows.
    m_table->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
    m_updatingSelection = false;
    // The empty state shows only while signed in with no rows to show.
    if (!signedIn || !model.filteredRows().isEmpty()) {
        m_empty->hide();
    } else {
        using Empty = BrivelCloudQidoStudyScreenModel::EmptyStateKind;
        switch (m_screen->emptyStateKind()) {
        case Empty::loading:
            m_empty->showState({}, {}, m_screen->emptyStateText());
            break;
        case Empty::failed:
            m_empty->showState(GatewaySymbols::exclamationmarkTriangleFill,
                               GatewayColors::withOpacity(GatewayColors::red(), 0.9), m_screen->emptyStateText());
            break;
        case Empty::nothingFound:
        case Empty::notQueried:
            m_empty->showState(GatewaySymbols::tray, GatewayColors::white(0.55), m_screen->emptyStateText());
            break;
        }
    }

    // runModal blocks, so the alert opens on a later turn of the event loop, outside this refresh;
    // m_alertOpen keeps a second alert from opening while one is up.
    if (m_screen->deleteConfirmationStep() && !m_alertOpen)
        QTimer::singleShot(0, this, [this] { showConfirmation(); });
    // One sheet at a time: a sheet that is already open is kept as it is.
    if (m_screen->presentedSeriesStudy() && !findChild<BrivelCloudQidoSeriesTableSheet*>()) {
        auto* sheet = new BrivelCloudQidoSeriesTableSheet(*m_screen->presentedSeriesStudy(), m_services,
                                                          m_screen->signedInCheck(), m_screen->signInRequest(), this);
        sheet->setAttribute(Qt::WA_DeleteOnClose);
        // Bound to the screen model, which goes before the sheet when the whole window does.
        BrivelCloudQidoStudyScreenModel* screen = m_screen.get();
        // A sheet deleted on close clears the presented study, so the next refresh does not open
        // it again.
        connect(sheet, &QObject::destroyed, screen, [screen] { screen->dismissSeries(); });
        sheet->open();
    } else if (!m_screen->presentedSeriesStudy()) {
        // Once the presentation is cleared, as on a sign-out, an open sheet is closed.
        if (auto* sheet = findChild<BrivelCloudQidoSeriesTableSheet*>())
            sheet->close();
    }
}

// One line, cut at its end with an ellipsis when it is wider than the line.
void BrivelCloudQidoStudyTableView::layoutStatus()
{
    // Before the label is laid out or while the window is hidden, a width of 10000 pixels keeps
    // the text from being cut to nothing.
    const int width = m_status->width() > 0 && isVisible() ? m_status->width() : 10000;
    m_status->setText(m_status->fontMetrics().elidedText(m_statusText, Qt::ElideRight, width));
}

// A press on a row's Details button opens that row's series and leaves the selection as it is, so
// the table never sees it; a press anywhere else selects as usual.
bool BrivelCloudQidoStudyTableView::eventFilter(QObject* watched, QEvent* event)
{
    // Only mouse presses, double-clicks and releases on the table's viewport are looked at; every
    // other event passes on.
    if (watched != m_table->viewport())
        return QWidget::eventFilter(watched, event);
    const QEvent::Type type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonDblClick && type != QEvent::MouseButtonRelease)
        return QWidget::eventFilter(watched, event);
    const auto* mouse = static_cast<QMouseEvent*>(event);
    const QString id = detailsButtonRowAt(mouse->position().toPoint());
    if (type == QEvent::MouseButtonRelease) {
        // A release ends a Details press only if one was recorded here, and the recorded id is
        // cleared either way.
        const bool pressedHere = !m_pressedDetails.isEmpty();
        const QString pressed = std::exchange(m_pressedDetails, QString());
        if (!pressedHere)
            return QWidget::eventFilter(watched, event);
        // The series open only for a left release over the same row's button as the press; a press
        // on A's button and a release on B's opens nothing, but that release is still eaten.
        if (mouse->button() == Qt::LeftButton && id == pressed) {
            for (const BrivelCloudQidoStudyRow& row : m_viewModel->filteredRows()) {
                if (row.id == id) {
                    m_screen->presentSeries(row);
                    break;
                }
            }
        }
        return true;
    }
    // Presses outside a button, and presses of any other mouse button, go on to the table as
    // usual.
    if (id.isEmpty() || mouse->button() != Qt::LeftButton)
        return QWidget::eventFilter(watched, event);
    // The press, or a double-click, is eaten, so the table neither changes its selection nor sees
    // a double-click on the button.
    m_pressedDetails = id;
    return true;
}

QString BrivelCloudQidoStudyTableView::detailsButtonRowAt(const QPoint& viewportPosition) const
{
    // Empty unless the point is in the Details column of an openable row and inside the button box
    // that the delegate draws.
    const QModelIndex index = m_table->indexAt(viewportPosition);
    if (!index.isValid() || index.column() != BrivelCloudQidoStudyTableModel::details
        || !index.data(BrivelCloudQidoStudyTableModel::openableRole).toBool())
        return {};
    if (!BrivelCloudStudyDetailsDelegate::buttonBox(m_table->visualRect(index), m_table->font()).contains(viewportPosition))
        return {};
    return index.data(Qt::UserRole).toString();
}

void BrivelCloudQidoStudyTableView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The status text is cut again to the new width.
    layoutStatus();
}

void BrivelCloudQidoStudyTableView::showConfirmation()
{
    // The step is read again, since it may have been cancelled between scheduling and running.
    const std::optional<DeleteConfirmationStep> step = m_screen->deleteConfirmationStep();
    if (!step || m_alertOpen)
        return;
    const BrivelCloudQidoStudyScreenModel::Alert alert = m_screen->deleteConfirmationAlert(*step);
    // runModal runs a nested event loop in which the window can be destroyed; the guard then keeps
    // this function from touching it.
    QPointer<BrivelCloudQidoStudyTableView> self(this);
    m_alertOpen = true;
    const int chosen =
        m_services.alerts.runModal(GatewayAlert::confirmation(alert.title, alert.message, alert.primaryButton));
    if (!self)
        return;
    m_alertOpen = false;
    // Button 0 is the alert's primary button; any other result, such as Cancel or closing the
    // alert, ends the confirmation.
    if (chosen != 0) {
        m_screen->cancelDeleteConfirmation();
        return;
    }
    // Confirming the third alert runs the deletion; confirming the first opens the second, and
    // confirming the second opens the third.
    if (*step == DeleteConfirmationStep::third)
        m_screen->deleteSelectedRows();
    else
        m_screen->advanceDeleteConfirmation(*step == DeleteConfirmationStep::first ? DeleteConfirmationStep::second
                                                                                   : DeleteConfirmationStep::third);
}

void BrivelCloudQidoStudyTableView::openSeriesSheetForSelection()
{
    const QSet<QString>& selected = m_screen->selectedStudyIDs();
    // No sheet opens for none or several selected studies.
    if (selected.size() != 1)
        return;
    const QString id = *selected.begin();
    // The filtered rows are searched first, then all rows, so a selected study the search hides
    // still opens; a found row without a study UID ends the search without opening anything.
    for (const QList<BrivelCloudQidoStudyRow>* rows : {&m_viewModel->filteredRows(), &m_viewModel->allRows()}) {
        for (const BrivelCloudQidoStudyRow& row : *rows) {
            if (row.id == id) {
                if (!row.studyInstanceUIDRaw.isEmpty())
                    m_screen->presentSeries(row);
                return;
            }
        }
    }
}

void BrivelCloudQidoStudyTableView::keyPressEvent(QKeyEvent* event)
{
    // Delete and Backspace both ask for the first confirmation, which requestDelete ignores while
    // deleting is blocked; the key is consumed either way.
    if (event->matches(QKeySequence::Delete) || event->key() == Qt::Key_Backspace) {
        m_screen->requestDelete();
        return;
    }
    QWidget::keyPressEvent(event);
}
