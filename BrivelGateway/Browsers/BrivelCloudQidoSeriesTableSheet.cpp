#include "BrivelGateway/Browsers/BrivelCloudQidoSeriesTableSheet.h"

#include "BrivelGateway/WindowKit/FittingLabel.h"
#include "BrivelGateway/WindowKit/StudyLineGiveWay.h"
#include "BrivelGateway/WindowKit/ActivityIndicator.h"
#include "BrivelGateway/App/GatewayAlerts.h"
#include "BrivelGateway/WindowKit/GatewayColors.h"
#include "BrivelGateway/WindowKit/GatewaySymbols.h"
#include "BrivelGateway/Browsers/BrowserEmptyState.h"
#include "BrivelGateway/WindowKit/BrowserPillButton.h"
#include "BrivelGateway/Browsers/BrowserSignInGate.h"
#include "BrivelGateway/Browsers/BrivelCloudQidoStudyScreenModel.h"
#include "BrivelGateway/Events/NotificationCenter.h"
#include "BrivelGateway/Events/NotificationNames.h"
#include "BrivelGateway/Settings/Settings.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QKeyEvent>
#include <QStackedWidget>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

using Field = BrivelCloudQidoSeriesTableViewModel::Field;

QLabel* plainLabel(const QString& text, const QString& style, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setStyleSheet(style);
    return label;
}

const Field columnFields[] = {Field::seriesNumberDisplay, Field::seriesDescription, Field::modality,
                              Field::seriesDateRaw,    Field::numberOfImages,    Field::seriesInstanceUID};

} // namespace

BrivelCloudQidoSeriesTableSheet::BrivelCloudQidoSeriesTableSheet(const BrivelCloudSeriesStudyContext& study,
                                                                 const BrivelCloudBrowserServices& services,
                                                                 std::function<bool()> signedIn,
                                                                 std::function<void()> signIn, QWidget* parent)
    : QDialog(parent),
      m_viewModel(std::make_unique<BrivelCloudQidoSeriesTableViewModel>(
          study, services.logger, BrivelCloudQidoSeriesTableViewModel::Clock(),
          [&settings = services.settings] { return settings.deviceId(); })),
      m_alerts(services.alerts), m_signedIn(std::move(signedIn)), m_signIn(std::move(signIn))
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
    titles->addWidget(plainLabel(QStringLiteral("Brivel Cloud Series"), QStringLiteral("color: white; font-size: 19px; font-weight: 600;"), this));
    auto* studyLine = new FittingLabel(studyText(study), this);
    studyLine->setStyleSheet(QStringLiteral("color: rgba(255,255,255,0.7); font-size: 12px; font-weight: 500;"));
    studyLine->setElideMode(Qt::ElideMiddle);
    studyLine->setGiveWay(StudyLineGiveWay::of(studyText(study), study.studyDescription, study.studyInstanceUIDDisplay));
    studyLine->setMinimumWidth(1);
    studyLine->setToolTip(studyText(study));
    titles->addWidget(studyLine);
    header->addLayout(titles, 1);
    m_loading = new ActivityIndicator(14, this);
    header->addWidget(m_loading);
    using Tone = BrowserPillButton::Tone;
    m_delete = new BrowserPillButton(QStringLiteral("Delete Selected"), GatewaySymbols::trash, Tone::destructive, this);
    m_refresh = new BrowserPillButton(QStringLiteral("Refresh"), GatewaySymbols::arrowClockwise, Tone::plain, this);
    auto* close = new BrowserPillButton(QStringLiteral("Close"), GatewaySymbols::xmark, Tone::plain, this);
    connect(m_delete, &QAbstractButton::clicked, this, [this] { requestDelete(); });
    connect(m_refresh, &QAbstractButton::clicked, this,
            [this] { m_viewModel->refresh(QStringLiteral("manual_refresh_button")); });
    connect(close, &QAbstractButton::clicked, this, &QDialog::reject);
    header->addWidget(m_delete);
    header->addWidget(m_refresh);
    header->addWidget(close);
    layout->addLayout(header);

    auto* statusRow = new QHBoxLayout;
    statusRow->setSpacing(10);
    m_statusIcon = new QLabel(this);
    m_statusIcon->setObjectName(QStringLiteral("statusSymbol"));
    m_statusIcon->setFixedSize(12, 12);
    m_status = plainLabel({}, QStringLiteral("color: rgba(255,255,255,0.72); font-size: 12px;"), this);
    m_status->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_selectedCount = plainLabel({}, QStringLiteral("color: rgba(255,255,255,0.72); font-size: 12px; font-weight: 600;"), this);
    m_deleting = new QWidget(this);
    auto* deletingRow = new QHBoxLayout(m_deleting);
    deletingRow->setContentsMargins(0, 0, 0, 0);
    deletingRow->setSpacing(6);
    deletingRow->addWidget(new ActivityIndicator(12, m_deleting));
    deletingRow->addWidget(plainLabel(QStringLiteral("Deleting selected series…"),
                                      QStringLiteral("color: rgba(255,255,255,0.72); font-size: 12px; font-weight: 500;"),
                                      m_deleting));
    statusRow->addWidget(m_statusIcon);
    statusRow->addWidget(m_status, 1);
    statusRow->addWidget(m_selectedCount);
    statusRow->addWidget(m_deleting);
    layout->addLayout(statusRow);

    m_body = new QStackedWidget(this);
    auto* content = new QWidget(m_body);
    auto* contentLayout = new QVBoxLayout(content);
    contentLayout->setContentsMargins(0, 0, 0, 0);
    m_search = new QLineEdit(content);
    m_search->setPlaceholderText(QStringLiteral("Search series number, description, modality, series UID…"));
    m_search->setClearButtonEnabled(true);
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
    m_table->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    m_table->horizontalHeader()->setSectionResizeMode(5, QHeaderView::Stretch);
    m_table->horizontalHeader()->setSortIndicatorShown(true);
    m_table->horizontalHeader()->setSortIndicator(0, Qt::AscendingOrder);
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
    connect(m_table->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        if (m_updatingSelection)
            return;
        QSet<QString> selected = m_selected;
        for (const BrivelCloudQidoSeriesRow& row : m_viewModel->filteredRows())
            selected.remove(row.id);
        for (const QModelIndex& index : m_table->selectionModel()->selectedRows())
            selected.insert(m_viewModel->filteredRows().value(index.row()).id);
        setSelectedSeriesIDs(selected);
    });
    contentLayout->addWidget(m_table, 1);
    m_empty = new BrowserEmptyState(m_table->viewport());
    m_body->addWidget(content);

    auto* gate = new BrowserSignInGate(QStringLiteral("Sign in to load Brivel Cloud series."), m_body);
    connect(gate, &BrowserSignInGate::signInRequested, this, [this] {
        if (m_signIn)
            m_signIn();
    });
    m_body->addWidget(gate);
    layout->addWidget(m_body, 1);

    connect(m_viewModel.get(), &BrivelCloudQidoSeriesTableViewModel::changed, this,
            &BrivelCloudQidoSeriesTableSheet::refresh);
    services.notifications.addObserver(NotificationNames::authStateChanged, this, [this](const QVariantMap&) {
        if (m_signedIn())
            m_viewModel->refresh(QStringLiteral("auth_state_changed"));
        refresh();
    });
    refresh();
}

BrivelCloudQidoSeriesTableSheet::~BrivelCloudQidoSeriesTableSheet() = default;

QString BrivelCloudQidoSeriesTableSheet::studyText(const BrivelCloudSeriesStudyContext& study)
{
    return QStringLiteral("Study: %1 | Patient: %2 (%3) | UID: %4")
        .arg(study.studyDescription, study.patientName, study.patientID, study.studyInstanceUIDDisplay);
}

void BrivelCloudQidoSeriesTableSheet::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (!m_loadedOnce && m_signedIn()) {
        m_loadedOnce = true;
        m_viewModel->refresh(QStringLiteral("sheet_open"));
    }
}

void BrivelCloudQidoSeriesTableSheet::keyPressEvent(QKeyEvent* event)
{
    // The delete command while the sheet has the focus; the search field keeps its own keys.
    if (event->matches(QKeySequence::Delete) || event->key() == Qt::Key_Backspace) {
        requestDelete();
        return;
    }
    QDialog::keyPressEvent(event);
}

QString BrivelCloudQidoSeriesTableSheet::statusText() const
{
    const BrivelCloudQidoSeriesTableViewModel& model = *m_viewModel;
    if (model.lastError() && !model.lastError()->isEmpty())
        return *model.lastError();
    if (model.lastUpdatedAt())
        return QStringLiteral("Last refresh: ") +
               BrivelCloudQidoStudyScreenModel::lastRefreshText(*model.lastUpdatedAt(), QLocale());
    return m_signedIn() ? QStringLiteral("No Brivel Cloud series loaded yet.")
                        : QStringLiteral("Sign in to load Brivel Cloud series.");
}

bool BrivelCloudQidoSeriesTableSheet::isDeleteDisabled() const
{
    return !m_signedIn() || m_viewModel->isLoading() || m_viewModel->isDeleting() || m_selected.isEmpty();
}

void BrivelCloudQidoSeriesTableSheet::setSelectedSeriesIDs(const QSet<QString>& ids)
{
    if (ids == m_selected)
        return;
    m_selected = ids;
    refresh();
}

BrivelCloudQidoSeriesTableSheet::Alert BrivelCloudQidoSeriesTableSheet::deleteConfirmationAlert(
    DeleteConfirmationStep step) const
{
    return ::deleteConfirmationAlert(step, m_selected.size(), QStringLiteral("series"), QStringLiteral("Series"));
}

void BrivelCloudQidoSeriesTableSheet::requestDelete()
{
    for (const DeleteConfirmationStep step :
         {DeleteConfirmationStep::first, DeleteConfirmationStep::second, DeleteConfirmationStep::third}) {
        if (isDeleteDisabled())
            return;
        const Alert alert = deleteConfirmationAlert(step);
        QPointer<BrivelCloudQidoSeriesTableSheet> self(this);
        const int chosen = m_alerts.runModal({.messageText = alert.title,
                                              .informativeText = alert.message,
                                              .buttons = {alert.primaryButton, QStringLiteral("Cancel")}});
        if (!self || chosen != 0)
            return;
    }
    deleteSelectedRows();
}

QCoro::Task<> BrivelCloudQidoSeriesTableSheet::deleteSelectedRows()
{
    QList<BrivelCloudQidoSeriesRow> rows;
    for (const BrivelCloudQidoSeriesRow& row : m_viewModel->allRows()) {
        if (m_selected.contains(row.id))
            rows << row;
    }
    if (rows.isEmpty())
        co_return;
    QPointer<BrivelCloudQidoSeriesTableSheet> self(this);
    QCoro::Task<> deletion = m_viewModel->deleteSelectedSeries(std::move(rows));
    co_await std::move(deletion);
    if (self)
        setSelectedSeriesIDs({});
}

void BrivelCloudQidoSeriesTableSheet::refresh()
{
    const bool signedIn = m_signedIn();
    const BrivelCloudQidoSeriesTableViewModel& model = *m_viewModel;
    m_body->setCurrentIndex(signedIn ? 0 : 1);
    m_loading->setVisible(model.isLoading());
    m_delete->setEnabled(!isDeleteDisabled());
    m_refresh->setEnabled(signedIn && !model.isLoading());
    const int width = m_status->width() > 0 && isVisible() ? m_status->width() : 10000;
    m_status->setText(m_status->fontMetrics().elidedText(statusText(), Qt::ElideRight, width));
    const bool failed = model.lastError() && !model.lastError()->isEmpty();
    if (failed)
        m_statusIcon->setPixmap(GatewaySymbols::pixmap(GatewaySymbols::exclamationmarkTriangleFill,
                                                       GatewayColors::withOpacity(GatewayColors::red(), 0.9), 12,
                                                       devicePixelRatioF()));
    else if (model.lastUpdatedAt())
        m_statusIcon->setPixmap(GatewaySymbols::pixmap(GatewaySymbols::clock, GatewayColors::white(0.62), 12, devicePixelRatioF()));
    m_statusIcon->setVisible(failed || model.lastUpdatedAt());
    m_status->setToolTip(statusText());
    m_selectedCount->setText(signedIn && !m_selected.isEmpty() ? QString::number(m_selected.size()) + QStringLiteral(" selected")
                                                               : QString());
    m_deleting->setVisible(model.isDeleting());

    m_updatingSelection = true;
    const QList<BrivelCloudQidoSeriesRow>& rows = model.filteredRows();
    m_table->setRowCount(static_cast<int>(rows.size()));
    for (int row = 0; row < rows.size(); ++row) {
        const BrivelCloudQidoSeriesRow& series = rows.at(row);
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
        if (m_selected.contains(rows.at(row).id))
            selection.select(m_table->model()->index(row, 0), m_table->model()->index(row, m_table->columnCount() - 1));
    }
    m_table->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
    m_updatingSelection = false;
    if (!rows.isEmpty())
        m_empty->hide();
    else if (model.isLoading())
        m_empty->showState({}, {}, QStringLiteral("Loading Brivel Cloud series…"));
    else if (failed)   // a failed load never says that nothing was found
        m_empty->showState(GatewaySymbols::exclamationmarkTriangleFill, GatewayColors::withOpacity(GatewayColors::red(), 0.9),
                           QStringLiteral("Brivel Cloud series could not be loaded."));
    else
        m_empty->showState(GatewaySymbols::squareStack3dUp, GatewayColors::white(0.55),
                           QStringLiteral("No Brivel Cloud series found."));
}
