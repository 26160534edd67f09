/*
 * Presents one local table screen: a status line, a search field, and a stack that switches
 * between the table and a loading or empty placeholder. Everything shown is read from
 * LocalTableScreenModel and its LocalTableViewModel, and showState() redraws it on each change
 * signal. Selection flows both ways: tableSelectionChanged() writes the table's selection into the
 * screen model, showSelection() writes the model's selection back, and m_showingSelection stops
 * each from echoing the other. Delete confirmations run as a queued modal alert, and the first
 * showEvent tells the screen it appeared.
 */
#include "BrivelGateway/Browsers/LocalBrowserPanel.h"

#include "BrivelGateway/WindowKit/ActivityIndicator.h"
#include "BrivelGateway/WindowKit/BrowserSearchField.h"
#include "BrivelGateway/App/GatewayAlerts.h"
#include "BrivelGateway/WindowKit/GatewayColors.h"
#include "BrivelGateway/WindowKit/GatewayFonts.h"
#include "BrivelGateway/WindowKit/GatewaySymbols.h"
#include "BrivelGateway/Browsers/LocalRowsTableModel.h"
#include "BrivelGateway/Browsers/LocalTableScreenModel.h"
#include "BrivelGateway/Browsers/LocalTableViewModel.h"
#include "BrivelGateway/WindowKit/CardText.h"
#include "BrivelGateway/WindowKit/CutTextToolTips.h"
#include "BrivelGateway/WindowKit/DashboardLabel.h"
#include "BrivelGateway/WindowKit/FittedColumns.h"
#include "BrivelGateway/WindowKit/FittingLabel.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QShortcut>
#include <QStackedWidget>
#include <QTableView>
#include <QVBoxLayout>

namespace {

constexpr int indicatorSize = 14;

} // namespace

LocalBrowserPanel::LocalBrowserPanel(LocalTableScreenModel& screen, std::unique_ptr<LocalRowsTableModelBase> table,
                                     GatewayAlerts& alerts, Texts texts, QWidget* parent)
    : QWidget(parent), m_screen(screen), m_tableModel(table.release()), m_alerts(alerts), m_texts(std::move(texts))
{
    m_tableModel->setParent(this);   // the panel takes it
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    // The three parts go top to bottom in this order, and the content gets stretch 1, so it takes
    // all the extra height.
    column->addWidget(makeStatusLine());
    column->addWidget(makeSearchField());
    column->addWidget(makeContent(), 1);

    LocalTableViewModel& model = m_screen.tableModel();
    // Any change that can alter the status line, counts, placeholder or sort indicator redraws the
    // whole state.
    connect(&model, &LocalTableViewModel::changed, this, &LocalBrowserPanel::showState);
    connect(&model, &LocalTableViewModel::rowsChanged, this, &LocalBrowserPanel::showState);
    connect(&model, &LocalTableViewModel::searchTextChanged, this, &LocalBrowserPanel::showState);
    connect(&m_screen, &LocalTableScreenModel::selectionChanged, this, &LocalBrowserPanel::showState);
    // The selection signal is connected twice: showState() updates the count and showSelection()
    // updates the table.
    connect(&m_screen, &LocalTableScreenModel::selectionChanged, this, &LocalBrowserPanel::showSelection);
    connect(&m_screen, &LocalTableScreenModel::deleteConfirmationStepChanged, this, [this] {
        if (m_screen.deleteConfirmationStep())   // opened once the change that set it is done
            QMetaObject::invokeMethod(this, &LocalBrowserPanel::presentDeleteConfirmation, Qt::QueuedConnection);
    });
    // The system's delete command while the screen has focus; a text field keeps its own keys.
    for (const QKeySequence& keys : {QKeySequence(QKeySequence::Delete), QKeySequence(Qt::Key_Backspace)}) {
        // Delete and Backspace both call requestDelete(); WidgetWithChildrenShortcut makes them
        // fire only while focus is inside the panel.
        auto* shortcut = new QShortcut(keys, this);
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
        connect(shortcut, &QShortcut::activated, this, [this] { m_screen.requestDelete(); });
    }
    // Draws the initial state before any signal arrives.
    showState();
}

QWidget* LocalBrowserPanel::makeStatusLine()
{
    auto* line = new QWidget(this);
    line->setMinimumHeight(18);
    auto* row = new QHBoxLayout(line);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    m_statusIcon = new QLabel(line);
    m_statusIcon->setFixedSize(12, 12);
    // Long status text is cut at its right end to fit the line.
    m_statusText = new FittingLabel(QString(), line);
    m_statusText->setElideMode(Qt::ElideRight);
    m_selectedCount = dashboardLabel(QString(), GatewayFonts::system(12, QFont::DemiBold), GatewayColors::white(0.72), line);
    m_deletingIndicator = new ActivityIndicator(indicatorSize, line);
    // The deleting text is taken from the screen model once; afterwards only its visibility
    // changes.
    m_deletingText = dashboardLabel(m_screen.deletingText(), GatewayFonts::system(12, QFont::Medium),
                                    GatewayColors::white(0.72), line);
    row->addWidget(m_statusIcon);
    row->addWidget(m_statusText, 0);
    row->addWidget(m_selectedCount);
    row->addWidget(m_deletingIndicator);
    row->addWidget(m_deletingText);
    // The expanding spacer pushes every item to the left.
    row->addSpacerItem(new QSpacerItem(8, 0, QSizePolicy::Expanding, QSizePolicy::Minimum));
    return line;
}

QLineEdit* LocalBrowserPanel::searchField() const
{
    return m_searchField->lineEdit();
}

QWidget* LocalBrowserPanel::makeSearchField()
{
    m_searchField = new BrowserSearchField(m_texts.searchPlaceholder, this);
    LocalTableViewModel& model = m_screen.tableModel();
    connect(m_searchField, &BrowserSearchField::textEdited, this,
            [&model](const QString& text) { model.setSearchText(text); });
    connect(m_searchField, &BrowserSearchField::clearRequested, this, [&model] {
        model.setSearchText(QString());
        model.applySearchAndSort();
    });
    return m_searchField;
}

QWidget* LocalBrowserPanel::makeContent()
{
    m_content = new QStackedWidget(this);
    m_table = new QTableView(m_content);
    m_table->setModel(m_tableModel);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_table->setShowGrid(false);
    m_table->setAlternatingRowColors(true);
    m_table->setWordWrap(false);
    m_table->setTextElideMode(Qt::ElideMiddle);   // a long UID keeps both its ends
    // CutTextToolTips is the table's item delegate.
    m_table->setItemDelegate(new CutTextToolTips(m_table));
    // Right-clicks become the customContextMenuRequested signal handled below.
    m_table->setContextMenuPolicy(Qt::CustomContextMenu);
    m_table->verticalHeader()->hide();
    m_table->verticalHeader()->setDefaultSectionSize(24);
    QHeaderView* header = m_table->horizontalHeader();
    header->setHighlightSections(false);
    header->setDefaultAlignment(Qt::AlignLeading | Qt::AlignVCenter);
    QList<int> fitted;
    // Columns with an ideal width of 0 or less go to FittedColumns when they fit their texts and
    // stretch otherwise. Every other column is user-resizable and starts at its ideal width, so an
    // ideal of 92 starts at 92 px.
    for (int column = 0; column < m_tableModel->columnCount(); ++column) {
        const LocalRowsTableModelBase::Width width = m_tableModel->widthOf(column);
        if (width.ideal <= 0) {
            if (width.fitsTexts)
                fitted << column;
            else
                header->setSectionResizeMode(column, QHeaderView::Stretch);
            continue;
        }
        header->setSectionResizeMode(column, QHeaderView::Interactive);
        header->resizeSection(column, width.ideal);
    }
    new FittedColumns(*m_table, fitted);   // owned by the table
    // Clicking a header sorts the view model; the indicator starts at its first key.
    const auto [sortColumn, sortOrder] = m_tableModel->sortIndicator();
    header->setSortIndicator(sortColumn, sortOrder);
    // Enabling sorting sorts by the current indicator at once, so the indicator is set first to
    // match the model's first sort key.
    m_table->setSortingEnabled(true);
    // Keeps user drags within the column's bounds: dragging a column bounded 80 to 116 out to 200
    // snaps back to 116. The resize emits this signal again, but the new size is in range, so it
    // stops there.
    connect(header, &QHeaderView::sectionResized, this, [this, header](int column, int, int size) {
        const LocalRowsTableModelBase::Width width = m_tableModel->widthOf(column);
        if (width.ideal > 0 && (size < width.minimum || size > width.maximum))
            header->resizeSection(column, std::clamp(size, width.minimum, width.maximum));
    });
    connect(m_table->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &LocalBrowserPanel::tableSelectionChanged);
    // A model reset clears the table's selection. The flag keeps tableSelectionChanged from
    // writing that empty selection into the screen model, and after the reset showSelection()
    // reapplies the model's selection to the new rows.
    connect(m_tableModel, &QAbstractItemModel::modelAboutToBeReset, this, [this] { m_showingSelection = true; });
    connect(m_tableModel, &QAbstractItemModel::modelReset, this, [this] {
        m_showingSelection = false;
        showSelection();
    });
    connect(m_table, &QWidget::customContextMenuRequested, this, [this](const QPoint& position) {
        // The position is in viewport coordinates; the menu needs global ones.
        emit contextMenuRequested(idsAt(position), m_table->viewport()->mapToGlobal(position));
    });
    // Activation reports every selected row, not only the activated one.
    connect(m_table, &QAbstractItemView::activated, this, [this] { emit rowsActivated(selectedTableIDs()); });
    m_content->addWidget(m_table);

    // The placeholder is page 1 of the stack; the table is page 0.
    auto* placeholder = new QWidget(m_content);
    auto* stack = new QVBoxLayout(placeholder);
    stack->setSpacing(10);
    stack->addStretch(1);
    m_loadingIndicator = new ActivityIndicator(indicatorSize, placeholder);
    stack->addWidget(m_loadingIndicator, 0, Qt::AlignHCenter);
    // The empty symbol is fixed by Texts; only its visibility changes.
    m_emptySymbol = dashboardSymbol(m_texts.emptySymbol, GatewayColors::white(0.55), 22, placeholder);
    stack->addWidget(m_emptySymbol, 0, Qt::AlignHCenter);
    m_placeholderText = dashboardLabel(QString(), GatewayFonts::system(13, QFont::Medium), GatewayColors::white(0.75), placeholder);
    stack->addWidget(m_placeholderText, 0, Qt::AlignHCenter);
    stack->addStretch(1);
    m_content->addWidget(placeholder);
    return m_content;
}

// Shared screen setup: minimum size, dark palette with a filled background, and 16 px margins.
// Returns the column for the caller to fill.
QVBoxLayout* LocalBrowserPanel::layOut(QWidget& screen, QSize minimumSize)
{
    screen.setMinimumSize(minimumSize);
    screen.setPalette(GatewayColors::darkPanelPalette());
    screen.setAutoFillBackground(true);
    auto* column = new QVBoxLayout(&screen);   // the screen takes it
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(12);
    return column;
}

void LocalBrowserPanel::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Only the first show notifies the screen; hiding and showing again does not.
    if (!m_appeared) {
        m_appeared = true;
        m_screen.appeared();
    }
}

QSet<QString> LocalBrowserPanel::idsAt(const QPoint& viewportPosition) const
{
    const QModelIndex index = m_table->indexAt(viewportPosition);
    if (!index.isValid())
        return {};
    // Right-clicking a selected row acts on the whole selection in the model, including rows the
    // search hides. Right-clicking an unselected row acts on that row alone and leaves the
    // selection as it is. Empty space gives an empty set.
    if (m_table->selectionModel()->isRowSelected(index.row(), QModelIndex()))
        return m_screen.selectedIDs();
    return {m_tableModel->idAt(index.row())};
}

QSet<QString> LocalBrowserPanel::selectedTableIDs() const
{
    QSet<QString> ids;
    // selectedRows() gives one index per fully selected row, so each id appears once.
    for (const QModelIndex& index : m_table->selectionModel()->selectedRows())
        ids.insert(m_tableModel->idAt(index.row()));
    return ids;
}

void LocalBrowserPanel::showState()
{
    const LocalTableScreenModel::StatusLine status = m_screen.statusLine();
    using Kind = LocalTableScreenModel::StatusLine::Kind;
    // Hint lines have no icon; errors get a red triangle and last-refresh lines get a clock.
    m_statusIcon->setVisible(status.kind != Kind::hint);
    if (status.kind == Kind::error)
        m_statusIcon->setPixmap(GatewaySymbols::pixmap(GatewaySymbols::exclamationmarkTriangleFill,
                                                       GatewayColors::withOpacity(GatewayColors::red(), 0.9), 12,
                                                       devicePixelRatioF()));
    else if (status.kind == Kind::lastRefresh)
        m_statusIcon->setPixmap(GatewaySymbols::pixmap(GatewaySymbols::clock, GatewayColors::white(0.62), 12, devicePixelRatioF()));
    // Error text is drawn slightly brighter, at 0.78 instead of 0.72.
    CardText::style(*m_statusText, GatewayFonts::system(12), GatewayColors::white(status.kind == Kind::error ? 0.78 : 0.72));
    m_statusText->setText(status.text);

    const QString selected = m_screen.selectedCountText();
    m_selectedCount->setText(selected);
    m_selectedCount->setVisible(!selected.isEmpty());
    const LocalTableViewModel& model = m_screen.tableModel();
    m_deletingIndicator->setVisible(model.isDeleting());
    m_deletingText->setVisible(model.isDeleting());

    // Keeps the field showing the model's text, for example after the model changes it.
    m_searchField->showText(model.searchText());

    const bool hasRows = model.filteredCount() > 0;
    // When no row passes the filter, the placeholder shows, with the spinner while loading and the
    // empty symbol otherwise.
    m_content->setCurrentIndex(hasRows ? 0 : 1);
    m_loadingIndicator->setVisible(model.isLoading());
    m_emptySymbol->setVisible(!model.isLoading());
    m_placeholderText->setText(m_screen.placeholderText());
    const auto [sortColumn, sortOrder] = m_tableModel->sortIndicator();
    // The indicator is set only when it differs, because with sorting enabled a changed indicator
    // makes the table ask the model to sort again.
    if (m_table->horizontalHeader()->sortIndicatorSection() != sortColumn
        || m_table->horizontalHeader()->sortIndicatorOrder() != sortOrder)
        m_table->horizontalHeader()->setSortIndicator(sortColumn, sortOrder);
}

void LocalBrowserPanel::showSelection()
{
    // Skips while a reset is in progress or while this method is itself selecting rows.
    if (m_showingSelection)
        return;
    const QSet<QString>& wanted = m_screen.selectedIDs();
    QSet<QString> shown;
    QItemSelection selection;
    // Builds a whole-row selection for each shown row whose id the model has selected; ids the
    // search hides are skipped.
    for (int row = 0; row < m_tableModel->rowCount(); ++row) {
        const QString id = m_tableModel->idAt(row);
        if (!wanted.contains(id))
            continue;
        shown.insert(id);
        selection.select(m_tableModel->index(row, 0), m_tableModel->index(row, m_tableModel->columnCount() - 1));
    }
    // If the table already shows exactly these ids, nothing is selected again and no selection
    // signal is emitted.
    if (selectedTableIDs() == shown)
        return;
    // The flag keeps this select from feeding back through tableSelectionChanged.
    m_showingSelection = true;
    m_table->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
    m_showingSelection = false;
}

// The table changes the selection of the rows it shows; selected rows that the search hides stay
// selected, as the count and the delete say.
void LocalBrowserPanel::tableSelectionChanged()
{
    if (m_showingSelection)
        return;
    // For example, the model holds {a, b} and the search shows a and c; if the user selects c, a
    // is dropped as shown, c is added and b stays, giving {b, c}.
    QSet<QString> selected = m_screen.selectedIDs();
    for (int row = 0; row < m_tableModel->rowCount(); ++row)
        selected.remove(m_tableModel->idAt(row));
    selected.unite(selectedTableIDs());
    m_screen.setSelectedIDs(selected);
}

void LocalBrowserPanel::presentDeleteConfirmation()
{
    const std::optional<LocalTableScreenModel::Alert> alert = m_screen.deleteConfirmationAlert();
    // The step may have been cleared between queuing and running; then nothing is shown.
    if (!alert)
        return;
    // runModal runs a nested event loop in which the panel can be deleted; the QPointer becomes
    // null if that happens.
    QPointer<LocalBrowserPanel> self(this);
    const int chosen = m_alerts.runModal(GatewayAlert::confirmation(alert->title, alert->message, alert->primaryButton));
    if (!self)
        return;
    // Index 0 confirms this step and any other index cancels. If confirming sets a further step,
    // the handler in the constructor queues another alert.
    if (chosen == 0)
        m_screen.confirmDeleteStep();
    else
        m_screen.cancelDeleteConfirmation();
}
