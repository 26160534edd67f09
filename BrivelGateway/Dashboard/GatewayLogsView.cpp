/*
 * Builds the Logs screen as widgets over a screen model: a header with the refresh line, the count
 * and two buttons, a filter bar with search, two menus, reset, delete and the auto-refresh switch,
 * and a stack of three pages for error, list and empty. User input goes straight to the screen
 * model or its log model; the model's changed signal brings every widget back in line through
 * refresh, which also picks the page. The delete alert opens from a queued slot, and show and hide
 * events start and stop the model's refresh.
 */
#include "BrivelGateway/Dashboard/GatewayLogsView.h"

#include "BrivelGateway/App/GatewayAlerts.h"
#include "BrivelGateway/WindowKit/GatewayColors.h"
#include "BrivelGateway/WindowKit/GatewayFonts.h"
#include "BrivelGateway/WindowKit/GatewaySymbols.h"
#include "BrivelGateway/WindowKit/RoundedCard.h"
#include "BrivelGateway/WindowKit/ToggleSwitch.h"
#include "BrivelGateway/WindowKit/DashboardButtons.h"
#include "BrivelGateway/WindowKit/DashboardLabel.h"
#include "BrivelGateway/Dashboard/GatewayLogCard.h"
#include "BrivelGateway/Dashboard/GatewayLogListModel.h"
#include "BrivelGateway/Dashboard/GatewayLogListView.h"
#include "BrivelGateway/Dashboard/LogFilterMenuButton.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

constexpr int searchIconSize = 13;

// A flat red button: fillFrom and fillTo are the same 10% red, with a 35% red stroke.
DashboardButton* deleteLogsButton(QWidget* parent)
{
    const QColor red = GatewayColors::red();
    return new DashboardButton(QStringLiteral("Delete Logs"), GatewaySymbols::trash,
                               {.fontSize = 12,
                                .foreground = red,
                                .padding = QMargins(10, 8, 10, 8),
                                .fillFrom = GatewayColors::withOpacity(red, 0.10),
                                .fillTo = GatewayColors::withOpacity(red, 0.10),
                                .stroke = GatewayColors::withOpacity(red, 0.35),
                                .iconSize = 12,
                                .iconSpacing = 6},
                               parent);
}

} // namespace

// The list model is handed m_model.logs() while it is built, which needs m_model to be constructed
// first; members are built in the order the class declares them.
GatewayLogsView::GatewayLogsView(UserDefaults& defaults, GatewayAlerts& alerts, GatewayLogsViewModel::Options options,
                                 QWidget* parent)
    : QWidget(parent), m_model(defaults, std::move(options)), m_alerts(alerts),
      m_listModel(new GatewayLogListModel(m_model.logs(), this)), m_delegate(new GatewayLogRowDelegate(this))
{
    setObjectName(QStringLiteral("gatewayLogsView"));
    auto* frame = new QVBoxLayout(this);
    frame->setContentsMargins(0, 0, 0, 0);
    auto* panel = new RoundedCard(12, this);
    panel->setColors(GatewayColors::white(0.04), GatewayColors::white(0.08));
    frame->addWidget(panel);
    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(14);
    column->addWidget(makeHeader());
    column->addWidget(makeFilterBar());

    // Pages are added error, list, empty; refresh picks a page by widget, not by index, so this
    // order does not matter to it.
    m_content = new QStackedWidget(this);
    m_errorPage = makeErrorContent();
    // The list view holds the list model and delegate by reference, so both must outlive it.
    m_list = new GatewayLogListView(*m_listModel, *m_delegate, m_content);
    m_emptyPage = makeEmptyContent();
    m_content->addWidget(m_errorPage);
    m_content->addWidget(m_list);
    m_content->addWidget(m_emptyPage);
    column->addWidget(m_content, 1);

    connect(&m_model, &GatewayLogsScreenModel::changed, this, &GatewayLogsView::refresh);
    // The alert runs its own loop: it opens once the click that asked for it has been handled.
    connect(&m_model, &GatewayLogsScreenModel::deleteConfirmationChanged, this, &GatewayLogsView::askToDeleteLogs,
            Qt::QueuedConnection);
    // One refresh here puts every label, menu, switch and page in line with the model before any
    // changed signal arrives.
    refresh();
}

QWidget* GatewayLogsView::makeHeader()
{
    auto* header = new QWidget(this);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(4);
    texts->addWidget(dashboardLabel(GatewayLogsScreenModel::title, GatewayFonts::system(19, QFont::DemiBold), Qt::white,
                                    header));
    texts->addWidget(dashboardLabel(GatewayLogsScreenModel::subtitle, GatewayFonts::system(12, QFont::Medium),
                                    GatewayColors::white(0.65), header));
    // Both lines start empty; refresh fills them and hides the refresh line until a load has
    // ended.
    m_lastRefresh = dashboardLabel({}, GatewayFonts::system(11), GatewayColors::white(0.55), header);
    m_count = dashboardLabel({}, GatewayFonts::system(11, QFont::DemiBold), GatewayColors::white(0.7), header);
    texts->addWidget(m_lastRefresh);
    texts->addWidget(m_count);
    row->addLayout(texts);
    row->addSpacing(10);
    row->addStretch(1);
    auto* refreshButton = new CapsuleButton(QStringLiteral("Refresh"), GatewaySymbols::arrowClockwise, header);
    auto* folderButton = new CapsuleButton(QStringLiteral("Open Folder"), GatewaySymbols::folder, header);
    row->addWidget(refreshButton, 0, Qt::AlignTop);
    row->addSpacing(8);
    row->addWidget(folderButton, 0, Qt::AlignTop);
    // Refresh and Open Folder go to the log model itself, not through the screen model.
    connect(refreshButton, &QAbstractButton::clicked, this, [this] { m_model.logs().reload(); });
    connect(folderButton, &QAbstractButton::clicked, this, [this] { m_model.logs().revealLogsFolder(); });
    return header;
}

QWidget* GatewayLogsView::makeFilterBar()
{
    auto* bar = new QWidget(this);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);

    auto* searchBox = new RoundedCard(8, bar);
    searchBox->setColors(GatewayColors::white(0.06), GatewayColors::white(0.12));
    auto* searchRow = new QHBoxLayout(searchBox);
    searchRow->setContentsMargins(10, 8, 10, 8);
    searchRow->setSpacing(8);
    searchRow->addWidget(dashboardSymbol(GatewaySymbols::magnifyingglass, GatewayColors::white(0.6), searchIconSize, searchBox));
    m_search = new QLineEdit(searchBox);
    m_search->setFrame(false);
    m_search->setPlaceholderText(GatewayLogsScreenModel::searchPlaceholder);
    m_search->setFont(GatewayFonts::system(13));
    m_search->setAttribute(Qt::WA_MacShowFocusRect, false);
    QPalette palette = m_search->palette();
    palette.setColor(QPalette::Base, Qt::transparent);
    palette.setColor(QPalette::Text, Qt::white);
    m_search->setPalette(palette);
    searchRow->addWidget(m_search, 1);
    row->addWidget(searchBox, 1);
    // textEdited fires only for the user's typing, not for setText, so refresh writing the model's
    // text back into the box is not sent to the model again.
    connect(m_search, &QLineEdit::textEdited, this, [this](const QString& text) { m_model.logs().setSearchText(text); });

    m_levelMenu = new LogFilterMenuButton(GatewayLogsScreenModel::levelTitles(), bar);
    m_levelMenu->setObjectName(QStringLiteral("levelMenu"));
    m_categoryMenu = new LogFilterMenuButton(GatewayLogsScreenModel::categoryTitles(), bar);
    m_categoryMenu->setObjectName(QStringLiteral("categoryMenu"));
    row->addWidget(m_levelMenu);
    row->addWidget(m_categoryMenu);
    // The menus report the picked title; the screen model maps it back to a filter case and
    // ignores an unknown title.
    connect(m_levelMenu, &LogFilterMenuButton::titlePicked, this, [this](const QString& title) { m_model.chooseLevel(title); });
    connect(m_categoryMenu, &LogFilterMenuButton::titlePicked, this,
            [this](const QString& title) { m_model.chooseCategory(title); });

    auto* reset = new CapsuleButton(QStringLiteral("Reset Filters"), GatewaySymbols::line3HorizontalDecreaseCircle, bar);
    row->addWidget(reset);
    connect(reset, &QAbstractButton::clicked, this, [this] { m_model.logs().resetFilters(); });
    DashboardButton* deleteLogs = deleteLogsButton(bar);
    row->addWidget(deleteLogs);
    connect(deleteLogs, &QAbstractButton::clicked, this, [this] { m_model.requestDeleteLogs(); });

    auto* autoRefresh = new QHBoxLayout;
    autoRefresh->setSpacing(8);
    m_autoRefresh = new ToggleSwitch(GatewayColors::withOpacity(GatewayColors::blue(), 0.85), bar);
    m_autoRefresh->setObjectName(QStringLiteral("autoRefreshSwitch"));
    m_autoRefresh->setAccessibleName(QStringLiteral("Auto-refresh"));
    autoRefresh->addWidget(dashboardLabel(QStringLiteral("Auto-refresh"), GatewayFonts::system(12, QFont::DemiBold),
                                          GatewayColors::white(0.85), bar));
    autoRefresh->addWidget(m_autoRefresh);
    row->addLayout(autoRefresh);
    // Passed on only when it differs from the model; with refresh blocking the switch's signals,
    // the stored choice is not written again for the value it already has.
    connect(m_autoRefresh, &QAbstractButton::toggled, this, [this](bool on) {
        if (on != m_model.autoRefreshEnabled())
            m_model.setAutoRefreshEnabled(on);
    });
    return bar;
}

QWidget* GatewayLogsView::makeErrorContent()
{
    auto* page = new QWidget(this);
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    column->addWidget(dashboardLabel(GatewayLogsScreenModel::loadErrorTitle, GatewayFonts::system(14, QFont::DemiBold),
                                     GatewayColors::withOpacity(GatewayColors::red(), 0.95), page));
    m_errorMessage = dashboardLabel({}, GatewayFonts::system(12), GatewayColors::white(0.75), page);
    m_errorMessage->setWordWrap(true);
    column->addWidget(m_errorMessage);
    column->addStretch(1);
    return page;
}

QWidget* GatewayLogsView::makeEmptyContent()
{
    auto* page = new QWidget(this);
    auto* column = new QVBoxLayout(page);
    column->setSpacing(10);
    column->addStretch(1);
    column->addWidget(dashboardSymbol(GatewaySymbols::docTextMagnifyingglass, GatewayColors::white(0.5), 22, page), 0,
                      Qt::AlignHCenter);
    m_emptyText = dashboardLabel({}, GatewayFonts::system(13, QFont::Medium), GatewayColors::white(0.7), page);
    column->addWidget(m_emptyText, 0, Qt::AlignHCenter);
    column->addStretch(1);
    return page;
}

void GatewayLogsView::refresh()
{
    const std::optional<QString> lastRefresh = m_model.lastRefreshLine();
    m_lastRefresh->setVisible(lastRefresh.has_value());
    m_lastRefresh->setText(lastRefresh.value_or(QString()));
    m_count->setText(m_model.countLine());
    // Set only when it differs, so text the user just typed, already in the model, is not replaced
    // and the cursor does not move.
    if (m_search->text() != m_model.logs().searchText())
        m_search->setText(m_model.logs().searchText());
    m_levelMenu->setCurrentTitle(m_model.levelMenuTitle());
    m_categoryMenu->setCurrentTitle(m_model.categoryMenuTitle());
    {
        // Blocked so that setting the switch from the model does not run the toggled handler and
        // store the choice again.
        const QSignalBlocker quiet(m_autoRefresh);
        m_autoRefresh->setChecked(m_model.autoRefreshEnabled());
    }
    // The error text and empty text are filled even when their page is hidden, so the right text
    // is there once the page is picked.
    m_errorMessage->setText(m_model.logs().loadErrorText());
    m_emptyText->setText(m_model.emptyText());
    switch (m_model.content()) {
    case GatewayLogsScreenModel::Content::error:
        m_content->setCurrentWidget(m_errorPage);
        break;
    case GatewayLogsScreenModel::Content::list:
        m_content->setCurrentWidget(m_list);
        break;
    case GatewayLogsScreenModel::Content::empty:
        m_content->setCurrentWidget(m_emptyPage);
        break;
    }
}

// A confirmation with a "Delete" button; askToDeleteLogs takes answer 0 as Delete.
GatewayAlert GatewayLogsView::deleteAlert()
{
    GatewayAlert alert = GatewayAlert::confirmation(GatewayLogsScreenModel::deleteAlertTitle,
                                                    GatewayLogsScreenModel::deleteAlertMessage, QStringLiteral("Delete"));
    alert.defaultButton = 1;   // all logs go at once: Return keeps them
    return alert;
}

void GatewayLogsView::askToDeleteLogs()
{
    // deleteConfirmationChanged is also sent when the confirmation comes down, and the slot is
    // queued, so the flag is checked at run time; only a raised flag opens the alert.
    if (!m_model.deleteConfirmationShown())
        return;
    // runModal runs its own loop, during which this view may be deleted; the guard then leaves the
    // model untouched.
    QPointer<GatewayLogsView> self(this);
    const int answer = m_alerts.runModal(deleteAlert());
    if (!self)
        return;
    // Answer 0 deletes; any other answer, including closing the alert, cancels and lowers the
    // flag.
    if (answer == 0)
        m_model.confirmDeleteLogs();
    else
        m_model.cancelDeleteLogs();
}

void GatewayLogsView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The base handler runs first; the model then loads and, when the stored choice is on, starts
    // its timed refresh.
    m_model.shown();
}

void GatewayLogsView::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    // Only the timed refresh stops; the stored auto-refresh choice is kept for the next show.
    m_model.hidden();
}
