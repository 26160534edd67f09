/*
 * Builds the preferences content: a toolbar whose setup wizard button posts a notification, and a
 * splitter holding a sidebar list and a detail column. Every selection, whether from the sidebar
 * or from outside, goes through setSelection(). setSelection() stores the item and has
 * showSelection() sync the sidebar with signals blocked, retire the old pane later and build a new
 * one through makePane(). A cloud-terms notification turns the view to the account item.
 */
#include "BrivelGateway/Preferences/BrivelGatewaySettingsView.h"

#include "BrivelGateway/WindowKit/GatewayColors.h"
#include "BrivelGateway/WindowKit/GatewaySymbols.h"
#include "BrivelGateway/Events/NotificationCenter.h"
#include "BrivelGateway/Events/NotificationNames.h"
#include "BrivelGateway/Preferences/AccountSettingsPane.h"
#include "BrivelGateway/Preferences/BrivelCloudSettingsPane.h"
#include "BrivelGateway/Preferences/ListenerSettingsPane.h"
#include "KorUtils/Concurrency/OnGuiThread.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSplitter>
#include <QVBoxLayout>

namespace {

constexpr int sidebarIconSize = 16;
constexpr int sidebarRowHeight = 28;
constexpr int toolbarPadding = 8;

} // namespace

BrivelGatewaySettingsView::BrivelGatewaySettingsView(Services services, QWidget* parent)
    : QWidget(parent), m_services(services)
{
    setMinimumSize(minimumContentSize);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* toolbar = new QHBoxLayout;
    toolbar->setContentsMargins(toolbarPadding, toolbarPadding, toolbarPadding, toolbarPadding);
    toolbar->addStretch(1);
    auto* setupWizard = new QPushButton(setupWizardTitle, this);
    // The button doesn't open the wizard itself; it only posts a notification.
    connect(setupWizard, &QPushButton::clicked, this,
            [this] { m_services.notifications.post(NotificationNames::openSetupWizard); });
    toolbar->addWidget(setupWizard);
    column->addLayout(toolbar);

    m_split = new QSplitter(Qt::Horizontal, this);
    m_split->addWidget(buildSidebar());
    auto* detail = new QWidget(m_split);
    detail->setMinimumWidth(detailMinimumWidth);
    detail->setMaximumWidth(detailMaximumWidth);
    m_detail = new QVBoxLayout(detail);
    m_detail->setContentsMargins(0, 0, 0, 0);
    m_noSelection = new QLabel(noSelectionText, detail);
    m_noSelection->setAlignment(Qt::AlignCenter);
    m_noSelection->setForegroundRole(QPalette::PlaceholderText);
    m_detail->addWidget(m_noSelection);
    m_split->addWidget(detail);
    m_split->setCollapsible(0, true);   // the sidebar folds away and comes back
    m_split->setCollapsible(1, false);
    m_split->setStretchFactor(1, 1);
    // Example: at the minimum width of 860, the sidebar gets 220 and the detail column 640.
    m_split->setSizes({sidebarIdealWidth, minimumContentSize.width() - sidebarIdealWidth});
    column->addWidget(m_split, 1);

    // The account pane is where the cloud terms are accepted.
    m_services.notifications.addObserver(NotificationNames::brivelCloudTermsRequired, this, [this](const QVariantMap&) {
        // The selection change is run on the GUI thread, handed a QPointer to the view.
        onGuiThread(QPointer<BrivelGatewaySettingsView>(this),
                    [](BrivelGatewaySettingsView& view) { view.setSelection(GatewaySettingsItem::account); });
    });
    // Selecting the account item here builds its pane during construction.
    setSelection(GatewaySettingsItem::account);
}

QWidget* BrivelGatewaySettingsView::buildSidebar()
{
    m_sidebar = new QListWidget(this);
    m_sidebar->setMinimumWidth(sidebarMinimumWidth);
    m_sidebar->setMaximumWidth(sidebarMaximumWidth);
    m_sidebar->setFrameShape(QFrame::NoFrame);
    m_sidebar->setSelectionMode(QAbstractItemView::SingleSelection);
    m_sidebar->setIconSize(QSize(sidebarIconSize, sidebarIconSize));
    for (GatewaySettingsItem item : GatewaySettingsItems::all()) {
        const QString symbol = GatewaySettingsItems::systemImage(item);
        QIcon icon = GatewaySymbols::icon(symbol, GatewayColors::blue(), sidebarIconSize);
        // On the selection's blue a blue symbol would vanish: the selected row draws it in the row's text colour.
        for (const qreal ratio : {1.0, 2.0}) {
            icon.addPixmap(GatewaySymbols::pixmap(symbol, m_sidebar->palette().color(QPalette::HighlightedText),
                                                  sidebarIconSize, ratio),
                           QIcon::Selected);
        }
        auto* row = new QListWidgetItem(icon, GatewaySettingsItems::title(item), m_sidebar);
        // Rows are added in the order of all(), which the selection handler relies on.
        row->setData(Qt::UserRole, GatewaySettingsItems::rawValue(item));
        row->setSizeHint(QSize(0, sidebarRowHeight));
    }
    connect(m_sidebar, &QListWidget::itemSelectionChanged, this, [this] {
        const QList<QListWidgetItem*> selected = m_sidebar->selectedItems();
        if (selected.isEmpty()) {
            setSelection(std::nullopt);
            return;
        }
        // The row index is mapped back through all(), so the sidebar's row order must match all().
        setSelection(GatewaySettingsItems::all().value(m_sidebar->row(selected.first())));
    });
    return m_sidebar;
}

void BrivelGatewaySettingsView::showListenerSettings(QWidget& window)
{
    // findChild searches all descendants and takes the first view it finds; a window without one
    // is left unchanged.
    if (auto* settings = window.findChild<BrivelGatewaySettingsView*>())
        settings->setSelection(GatewaySettingsItem::listener);
}

void BrivelGatewaySettingsView::setSelection(std::optional<GatewaySettingsItem> item)
{
    // Returns early for the same item with a pane already built, or for none while none is shown.
    // The same item without a pane is rebuilt.
    if (item == m_selection && (m_pane || !item))
        return;
    m_selection = item;
    showSelection();
}

void BrivelGatewaySettingsView::showSelection()
{
    // -1 stands for no selection and leaves the sidebar cleared.
    const int row = m_selection ? int(GatewaySettingsItems::all().indexOf(*m_selection)) : -1;
    {
        // Blocking signals keeps clearSelection and setCurrentRow from firing itemSelectionChanged
        // back into setSelection().
        const QSignalBlocker quiet(m_sidebar);
        m_sidebar->clearSelection();
        if (row >= 0) {
            m_sidebar->setCurrentRow(row);
            m_sidebar->item(row)->setSelected(true);
        }
    }
    if (m_pane) {
        // Later: the pane may still be in the middle of handling what led here.
        m_detail->removeWidget(m_pane);
        m_pane->hide();
        m_pane->deleteLater();
        m_pane = nullptr;
    }
    m_noSelection->setVisible(!m_selection);
    if (m_selection) {
        m_pane = makePane(*m_selection);
        // The pane is named after the item's raw value, so it can be found by name.
        m_pane->setObjectName(GatewaySettingsItems::rawValue(*m_selection));
        m_detail->addWidget(m_pane);
        m_pane->show();
    }
}

QWidget* BrivelGatewaySettingsView::makePane(GatewaySettingsItem item)
{
    // The detail column is reached through the placeholder label's parent.
    QWidget* detail = m_noSelection->parentWidget();
    switch (item) {
    case GatewaySettingsItem::account:
        return new AccountSettingsPane(m_services.auth, m_services.notifications, {}, {}, detail);
    case GatewaySettingsItem::listener:
        return new ListenerSettingsPane(
            m_services.store, m_services.settings, m_services.notifications,
            [this](const std::optional<QString>& startAt) { return ListenerSettingsPane::chooseFolder(this, startAt); },
            detail);
    case GatewaySettingsItem::brivelCloud:
        return new BrivelCloudSettingsPane(m_services.settings, detail);
    }
    // Reached only for a value outside the listed cases; it yields an empty widget.
    return new QWidget(detail);
}
