/*
 * Builds the update dialog's content from the view model. It has a bold heading, the status line
 * and a dimmer version line beside the activity indicator, with two buttons below. refresh reads
 * every shown value from the model; it runs once at construction and again on each changed signal.
 * The widgets therefore follow the updater's state without keeping any of their own.
 */
#include "BrivelGateway/Updates/GatewayUpdateCheckView.h"

#include "BrivelGateway/WindowKit/DashboardLabel.h"
#include "BrivelGateway/WindowKit/ActivityIndicator.h"
#include "BrivelGateway/Updates/GatewayUpdateCheckViewModel.h"
#include "BrivelGateway/WindowKit/ReusableWindow.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QLabel* updatePlainLabel(QWidget* parent)
{
    // Versions come from the update feed. The font is the window's own.
    QLabel* label = dashboardLabel({}, QFont(), QPalette::WindowText, parent);
    label->setWordWrap(true);
    return label;
}

} // namespace

GatewayUpdateCheckView::GatewayUpdateCheckView(GatewayUpdateCheckViewModel& model, QWidget* parent)
    : QWidget(parent),
      m_model(model),
      m_busy(new ActivityIndicator(20, this)),
      m_status(updatePlainLabel(this)),
      m_version(updatePlainLabel(this)),
      m_openDownloadPage(new QPushButton(GatewayUpdateCheckViewModel::openDownloadPageTitle, this)),
      m_close(new QPushButton(closeTitle, this))
{
    QLabel* heading = updatePlainLabel(this);
    heading->setText(title);
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);
    // The placeholder role gives the version line the palette's dimmer text colour.
    m_version->setForegroundRole(QPalette::PlaceholderText);

    auto* texts = new QVBoxLayout;
    texts->addWidget(heading);
    texts->addWidget(m_status);
    texts->addWidget(m_version);
    texts->addStretch();
    auto* top = new QHBoxLayout;
    top->addLayout(texts, 1);
    top->addWidget(m_busy, 0, Qt::AlignTop);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    for (QPushButton* button : {m_openDownloadPage, m_close}) {
        // Return presses the default button wherever the focus is, not the focused one.
        button->setAutoDefault(false);
        buttons->addWidget(button);
    }

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 16, 20, 16);
    layout->addLayout(top, 1);
    layout->addLayout(buttons);

    connect(m_openDownloadPage, &QPushButton::clicked, this, [this] { m_model.openDownloadPage(); });
    // window() is the top-level dialog holding this view, so the whole dialog closes.
    connect(m_close, &QPushButton::clicked, this, [this] { window()->close(); });
    connect(&m_model, &GatewayUpdateCheckViewModel::changed, this, &GatewayUpdateCheckView::refresh);
    refresh();
}

std::unique_ptr<QWidget> GatewayUpdateCheckView::makeWindow(GatewayUpdateCheckViewModel& model)
{
    std::unique_ptr<QWidget> window = ReusableWindow::makeDialog(
        Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint, title, contentSize);
    // The factory captures the model by reference, so the model has to outlive every view it
    // makes.
    ReusableWindow::fillWith(*window, [&model] { return std::make_unique<GatewayUpdateCheckView>(model); });
    return window;
}

void GatewayUpdateCheckView::refresh()
{
    const GatewayUpdateCheckViewModel::State state = m_model.state();
    m_busy->setVisible(state == GatewayUpdateCheckViewModel::State::checking);
    m_status->setText(m_model.statusText());
    // The text is set even for an empty version, but the line is then hidden, so a bare "Version "
    // never shows.
    m_version->setText(versionText.arg(m_model.displayVersion()));
    m_version->setVisible(!m_model.displayVersion().isEmpty());
    const bool offersUpdate = state == GatewayUpdateCheckViewModel::State::updateAvailable;
    m_openDownloadPage->setVisible(offersUpdate);
    // Exactly one button is the default: Open Download Page while a release is offered, otherwise
    // Close.
    m_openDownloadPage->setDefault(offersUpdate);
    m_close->setDefault(!offersUpdate);
}
