/*
 * Lays out the dashboard: a header with titles and two tabs, above a stacked layout holding the
 * overview and, only while selected, a logs screen. The view model decides which screen is
 * selected. Tabs and buttons call it, and its changed signal drives showSelectedScreen, which
 * updates the subtitle, the checked tab and the stack together. Application activation and focus
 * changes go to the model for storage refreshes, and changes of the shared prompts decide when the
 * sign-in presenter is called.
 */
#include "BrivelGateway/Dashboard/DashboardView.h"

#include "BrivelGateway/App/DashboardWindowController.h"
#include "BrivelGateway/App/GatewayAlerts.h"
#include "BrivelGateway/App/GatewayAppState.h"
#include "BrivelGateway/WindowKit/GatewayColors.h"
#include "BrivelGateway/WindowKit/GatewayFonts.h"
#include "BrivelGateway/WindowKit/GatewaySymbols.h"
#include "BrivelGateway/WindowKit/DashboardButtons.h"
#include "BrivelGateway/WindowKit/DashboardLabel.h"
#include "BrivelGateway/Dashboard/DashboardTabButton.h"
#include "BrivelGateway/Dashboard/DashboardViewModel.h"
#include "BrivelGateway/Dashboard/DimseImportCard.h"
#include "BrivelGateway/Dashboard/GatewayLogsView.h"
#include "BrivelGateway/Dashboard/ListenerCard.h"
#include "BrivelGateway/Dashboard/SentItemsCard.h"
#include "BrivelGateway/Dashboard/StatusCard.h"
#include "BrivelGateway/Dashboard/TransferTrendCard.h"
#include "BrivelGateway/Settings/Settings.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QStackedLayout>
#include <QVBoxLayout>
#include <QWindow>

namespace {

constexpr int rowSpacing = 16;
constexpr int cardSpacing = 14;

} // namespace

DashboardView::DashboardView(const DashboardServices& services, SignInSheetPresenter presentSignInSheet, QWidget* parent)
    : QWidget(parent), m_services(services), m_presentSignInSheet(std::move(presentSignInSheet)),
      m_model(std::make_unique<DashboardViewModel>(services))
{
    setMinimumSize(minimumContentSize);
    setPalette(GatewayColors::darkPanelPalette());   // white text on the dark background, for every card
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(rowSpacing);
    // The header must be built before showSelectedScreen runs below, because that method uses
    // m_subtitle and both tabs.
    column->addWidget(makeHeader());
    m_screens = new QStackedLayout;
    m_overview = makeOverview();
    m_screens->addWidget(m_overview);
    // Stretch 1 gives the screens all the height the header leaves.
    column->addLayout(m_screens, 1);

    // Connected before the first direct call; that call sets the initial subtitle, checked tab and
    // current screen.
    connect(m_model.get(), &DashboardViewModel::changed, this, &DashboardView::showSelectedScreen);
    showSelectedScreen();

    // The storage figures follow the application coming forward and this window becoming key.
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        // Only becoming active triggers a refresh; becoming inactive or hidden does nothing.
        if (state == Qt::ApplicationActive)
            m_model->applicationBecameActive();
    });
    connect(qApp, &QGuiApplication::focusWindowChanged, this, [this](QWindow* window) {
        // The window is null when focus leaves every window, and the model is then not called. The
        // model compares the title to tell whether the dashboard's own window gained focus.
        if (window)
            m_model->windowBecameKey(window->title());
    });
    // Here the signal only decides on presenting the sheet; the model follows the same signal for
    // its own property.
    connect(m_services.state.prompts(), &GatewayPrompts::changed, this, &DashboardView::presentSignInSheetWhenAsked);
}

DashboardView::~DashboardView() = default;

QWidget* DashboardView::makeHeader()
{
    auto* header = new QWidget(this);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);

    auto* titles = new QVBoxLayout;
    titles->setSpacing(4);
    // The same title text that windowBecameKey compares against the focused window's title.
    titles->addWidget(dashboardLabel(DashboardWindowController::title, GatewayFonts::system(22, QFont::Bold), Qt::white, header));
    m_subtitle = dashboardLabel(m_model->subtitle(), GatewayFonts::system(13, QFont::Medium), GatewayColors::white(0.65), header);
    titles->addWidget(m_subtitle);
    row->addLayout(titles);
    row->addStretch(1);

    m_overviewTab = new DashboardTabButton(overviewTabTitle, GatewaySymbols::squareGrid2x2Fill, header);
    m_logsTab = new DashboardTabButton(logsTabTitle, GatewaySymbols::listBulletRectangle, header);
    row->addWidget(m_overviewTab, 0, Qt::AlignVCenter);
    row->addWidget(m_logsTab, 0, Qt::AlignVCenter);
    // Tabs only ask the model to select a screen; showSelectedScreen sets their checked state once
    // changed fires.
    connect(m_overviewTab, &QAbstractButton::clicked, this,
            [this] { m_model->selectScreen(DashboardViewModel::Screen::overview); });
    connect(m_logsTab, &QAbstractButton::clicked, this, [this] { m_model->selectScreen(DashboardViewModel::Screen::logs); });
    return header;
}

QWidget* DashboardView::makeOverview()
{
    auto* overview = new QWidget(this);
    auto* rows = new QVBoxLayout(overview);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(rowSpacing);

    auto* cards = new QHBoxLayout;
    cards->setSpacing(cardSpacing);
    // Equal stretch with top alignment gives the four cards equal widths while each keeps its own
    // height.
    cards->addWidget(new ListenerCard(m_services, overview), 1, Qt::AlignTop);
    cards->addWidget(new StatusCard(m_services, overview), 1, Qt::AlignTop);
    cards->addWidget(new DimseImportCard(m_services, overview), 1, Qt::AlignTop);
    cards->addWidget(new SentItemsCard(m_services, overview), 1, Qt::AlignTop);
    rows->addLayout(cards);

    // The chart takes whatever height the other rows leave.
    rows->addWidget(new TransferTrendCard(*m_services.state.transferChart(), overview), 1);

    auto* buttons = new QHBoxLayout;
    auto* viewLogs = new CapsuleButton(DashboardViewModel::viewLogsTitle, GatewaySymbols::listBulletRectangle, overview);
    auto* preferences = new CapsuleButton(DashboardViewModel::preferencesTitle, GatewaySymbols::gearshapeFill, overview);
    auto* manualUpload = new PrimaryButton(DashboardViewModel::manualUploadTitle, GatewaySymbols::arrowUpDocFill, overview);
    buttons->addWidget(viewLogs, 0, Qt::AlignVCenter);
    // Stretches on both sides put Preferences in the middle and the other two buttons at the
    // edges.
    buttons->addStretch(1);
    buttons->addWidget(preferences, 0, Qt::AlignVCenter);
    buttons->addStretch(1);
    buttons->addWidget(manualUpload, 0, Qt::AlignVCenter);
    rows->addLayout(buttons);
    // Every button only forwards to the view model; the view keeps no state for them.
    connect(viewLogs, &QAbstractButton::clicked, this, [this] { m_model->viewLogs(); });
    connect(preferences, &QAbstractButton::clicked, this, [this] { m_model->openPreferences(); });
    connect(manualUpload, &QAbstractButton::clicked, this, [this] { m_model->presentImportPanel(); });
    return overview;
}

QWidget* DashboardView::currentScreen() const
{
    return m_screens->currentWidget();
}

void DashboardView::showSelectedScreen()
{
    const bool logs = m_model->selectedScreen() == DashboardViewModel::Screen::logs;
    m_subtitle->setText(m_model->subtitle());
    m_overviewTab->setChecked(!logs);
    m_logsTab->setChecked(logs);
    // The logs screen is created only on selection, from the settings' defaults and the standard
    // alerts, and added to the stack.
    if (logs && !m_logs) {
        m_logs = new GatewayLogsView(m_services.settings.defaults(), GatewayAlerts::standard(), {}, this);
        m_screens->addWidget(m_logs);
    } else if (!logs && m_logs) {
        // Leaving the logs ends their screen; coming back makes a new one.
        m_screens->removeWidget(m_logs);
        // deleteLater defers destruction to the event loop, so the widget is not destroyed while
        // one of its events is still being handled.
        m_logs->deleteLater();
        m_logs = nullptr;
    }
    // Shows either the logs view created above or the overview, so a null m_logs is never made
    // current.
    m_screens->setCurrentWidget(logs ? m_logs : m_overview);
}

void DashboardView::presentSignInSheetWhenAsked()
{
    const bool asked = m_services.state.prompts()->showSignInSheet();
    // When the shared flag clears, the local guard resets, so a later request puts the sheet up
    // again.
    if (!asked) {
        m_isSignInSheetUp = false;
        return;
    }
    // The prompts also change for other reasons. This guard keeps a sheet that is already up from
    // being presented again, and nothing happens without a presenter.
    if (m_isSignInSheetUp || !m_presentSignInSheet)
        return;
    m_isSignInSheetUp = true;
    // The flag is set before the call, so a prompts change emitted while presenting does not
    // present a second sheet.
    m_presentSignInSheet(*this);
}

void DashboardView::paintBackground(QPainter& painter, const QRect& area)
{
    // A diagonal gradient, lighter at the top left and darker toward the bottom right. It is
    // static so other screens can paint the same backdrop.
    QLinearGradient background(area.topLeft(), area.bottomRight());
    background.setColorAt(0, QColor::fromRgbF(0.12f, 0.13f, 0.16f));
    background.setColorAt(1, QColor::fromRgbF(0.08f, 0.09f, 0.12f));
    painter.fillRect(area, background);
}

void DashboardView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // Only the background is painted here; the child widgets draw over it.
    paintBackground(painter, rect());
}

void DashboardView::showEvent(QShowEvent* event)
{
    // The base handler runs first; the view does not wait on the task that contentShown returns.
    QWidget::showEvent(event);
    m_model->contentShown();
}
