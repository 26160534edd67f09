/*
 * Builds the listener step's form and keeps it in step with the wizard model in both directions.
 * Each user edit is written straight to the model through signal handlers, and refresh() copies
 * the model's values, hints and listener-step issues back into the widgets. The first port issue
 * gets its own line under the port field, with a spinner and an optional next-port button, while
 * every non-port issue becomes a row in the Checks box. Pressing Enter in either text field
 * continues when the model allows it and otherwise revalidates the step.
 */
#include "BrivelGateway/SetupWizard/GatewaySetupListenerPage.h"

#include "BrivelGateway/WindowKit/ActivityIndicator.h"
#include "BrivelGateway/WindowKit/GatewayColors.h"
#include "BrivelGateway/SetupWizard/GatewaySetupWizardParts.h"
#include "BrivelGateway/SetupWizard/GatewaySetupWizardViewModel.h"

#include <QCheckBox>
#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace GatewayColors;
namespace Parts = GatewaySetupWizardParts;

namespace {

const QStringList staticIPLines{
    QStringLiteral("To keep this listener address stable, reserve a static DHCP lease for this computer in your router."),
    QStringLiteral("In router settings, open DHCP reservation and bind this computer's MAC address to one fixed IP."),
    QStringLiteral("After reservation, reconnect this device and verify the listener address stays unchanged."),
};

// Text colour goes through the palette's WindowText role, the role a QLabel draws its text with.
void setColor(QLabel& label, const QColor& color)
{
    QPalette palette = label.palette();
    palette.setColor(QPalette::WindowText, color);
    label.setPalette(palette);
}

} // namespace

GatewaySetupListenerPage::GatewaySetupListenerPage(GatewaySetupWizardViewModel& model, QWidget* parent)
    : QWidget(parent), m_model(model)
{
    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(14);

    QVBoxLayout* connection = nullptr;
    page->addWidget(Parts::groupBox(QStringLiteral("Connection Settings"), 12, &connection));
    auto* titleHeader = new QHBoxLayout;
    titleHeader->addWidget(Parts::label(QStringLiteral("AE Title"), 12, QFont::DemiBold, white(0.72)));
    titleHeader->addStretch(1);
    auto* restore = new QPushButton(QStringLiteral("Restore Recommended Defaults"));
    // Only the model is changed here; the fields show the restored values the next time refresh()
    // runs.
    connect(restore, &QPushButton::clicked, this, [this] { m_model.restoreRecommendedListenerDefaults(); });
    titleHeader->addWidget(restore);
    connection->addLayout(titleHeader);

    m_aeTitle = new QLineEdit;
    m_aeTitle->setPlaceholderText(QStringLiteral("AE Title"));
    // textEdited fires for typing only, not for the setText calls in refresh(), so copying the
    // model back never loops into the model; each edit also drops an earlier listener startup
    // failure message before validation reruns.
    connect(m_aeTitle, &QLineEdit::textEdited, this, [this](const QString& text) {
        m_model.setAETitle(text);
        m_model.clearListenerStartupFailureMessage();
        m_model.refreshValidation(false, false);
    });
    // The formatted title is put into the model before canContinue() is asked, so the gate judges
    // the formatted text.
    connect(m_aeTitle, &QLineEdit::returnPressed, this, [this] {
        m_model.applyFormattedAETitle();
        continueOrRevalidate();
    });
    connection->addWidget(m_aeTitle);
    // Starts orange; refresh() hides it while the hint is empty and turns it red when the title
    // has an error.
    m_aeTitleHint = Parts::label({}, 12, QFont::Medium, withOpacity(orange(), 0.9), true);
    connection->addWidget(m_aeTitleHint);

    connection->addWidget(Parts::label(QStringLiteral("Port"), 12, QFont::DemiBold, white(0.72)));
    m_port = new QLineEdit;
    m_port->setPlaceholderText(QStringLiteral("Port"));
    // Unlike the AE title handler, this one leaves the validation refresh to the model.
    connect(m_port, &QLineEdit::textEdited, this, [this](const QString& text) { m_model.updatePortText(text); });
    connect(m_port, &QLineEdit::returnPressed, this, [this] { continueOrRevalidate(); });
    connection->addWidget(m_port);

    // One container for spinner, message and button, so refresh() can show or hide the whole port
    // line at once.
    m_portLine = new QWidget;
    auto* portRow = new QHBoxLayout(m_portLine);
    portRow->setContentsMargins(0, 0, 0, 0);
    portRow->setSpacing(8);
    m_portSpinner = new ActivityIndicator(14);
    portRow->addWidget(m_portSpinner, 0, Qt::AlignVCenter);
    m_portMessage = Parts::label({}, 12, QFont::Medium, withOpacity(red(), 0.92), true);
    portRow->addWidget(m_portMessage, 1, Qt::AlignVCenter);
    m_nextPort = new QPushButton(QStringLiteral("Use Next Available Port"));
    m_nextPort->setDefault(true);
    connect(m_nextPort, &QPushButton::clicked, this, [this] { m_model.suggestAvailablePort(); });
    portRow->addWidget(m_nextPort, 0, Qt::AlignVCenter);
    connection->addWidget(m_portLine);

    m_bonjour = new QCheckBox(QStringLiteral("Publish listener with Bonjour"));
    m_bonjour->setPalette(darkPanelPalette());
    connect(m_bonjour, &QCheckBox::toggled, this, [this](bool on) {
        // refresh() sets the box from the model, and setChecked emits toggled when the state
        // changes; when the box already matches the model, nothing is written and validation does
        // not rerun.
        if (on == m_model.advertiseWithBonjour())
            return;
        m_model.setAdvertiseWithBonjour(on);
        m_model.refreshValidation(false, false);
    });
    connection->addWidget(m_bonjour);

    QVBoxLayout* endpoint = nullptr;
    page->addWidget(Parts::groupBox(QStringLiteral("Listener Endpoint"), 10, &endpoint));
    auto* addressRow = new QHBoxLayout;
    auto* addressColumn = new QVBoxLayout;
    addressColumn->setSpacing(4);
    addressColumn->addWidget(Parts::label(QStringLiteral("Listener Address"), 12, QFont::DemiBold, white(0.72)));
    m_address = Parts::label({}, 14, QFont::DemiBold, white(0.92));
    addressColumn->addWidget(m_address);
    addressRow->addLayout(addressColumn);
    addressRow->addStretch(1);
    auto* copy = new QPushButton(QStringLiteral("Copy"));
    // Copies the model's current address rather than the label's text, which changes only on the
    // next refresh().
    connect(copy, &QPushButton::clicked, this,
            [this] { QGuiApplication::clipboard()->setText(m_model.listenerAddress(), QClipboard::Clipboard); });
    addressRow->addWidget(copy, 0, Qt::AlignTop);
    endpoint->addLayout(addressRow);
    endpoint->addWidget(
        Parts::label(QStringLiteral("Use this address when registering Brivel Gateway in your modality or PACS configuration."),
                     12, QFont::Normal, white(0.65), true));

    page->addWidget(Parts::staticIPRecommendationCard(staticIPLines));

    // m_checkRows receives the group's inner layout; refresh() hides the group while there are no
    // non-port issues.
    m_checks = Parts::groupBox(QStringLiteral("Checks"), 8, &m_checkRows);
    page->addWidget(m_checks);
    page->addStretch(1);
    // Fills every widget from the model so the page is right before its first edit.
    refresh();
}

void GatewaySetupListenerPage::refresh()
{
    // setText only on a real difference: it would move the cursor to the end and clear the undo
    // history while the user types.
    if (m_aeTitle->text() != m_model.aeTitle())
        m_aeTitle->setText(m_model.aeTitle());
    if (m_port->text() != m_model.portText())
        m_port->setText(m_model.portText());
    m_bonjour->setChecked(m_model.advertiseWithBonjour());
    m_address->setText(m_model.listenerAddress());

    const QString hint = m_model.aeTitleHintText();
    m_aeTitleHint->setVisible(!hint.isEmpty());
    m_aeTitleHint->setText(hint);
    // Red when the title has an error, orange for any other hint.
    setColor(*m_aeTitleHint, m_model.aeTitleHasError() ? withOpacity(red(), 0.9) : withOpacity(orange(), 0.9));

    const QList<GatewaySetupIssue> issues = m_model.issues(GatewaySetupStep::listener);
    QList<GatewaySetupIssue> checks;
    std::optional<GatewaySetupIssue> portIssue;
    // Example: issues port A, AE title B, port C give portIssue A and checks [B]; C is not shown
    // anywhere.
    for (const GatewaySetupIssue& issue : issues) {
        if (issue.field != GatewaySetupIssueField::port)
            checks << issue;
        else if (!portIssue)
            portIssue = issue;
    }
    m_portLine->setVisible(portIssue.has_value());
    if (portIssue) {
        // The spinner shows only while the model is still checking port availability.
        m_portSpinner->setVisible(m_model.isCheckingPortAvailability());
        m_portMessage->setText(portIssue->message);
        setColor(*m_portMessage, portIssue->isBlocking() ? withOpacity(red(), 0.92) : withOpacity(orange(), 0.9));
        // The button appears only when the issue offers the suggestAvailablePort fix.
        m_nextPort->setVisible(portIssue->fixAction == GatewaySetupIssueFixAction::suggestAvailablePort);
    }

    m_checks->setVisible(!checks.isEmpty());
    // Rows are rebuilt only when the list differs from the shown one, so an unchanged list keeps
    // its widgets across refreshes.
    if (checks != m_shownChecks) {
        Parts::clear(*m_checkRows);
        for (const GatewaySetupIssue& issue : checks)
            m_checkRows->addWidget(Parts::issueRow(issue, [this](GatewaySetupIssueFixAction action) {
                m_model.applyFixAction(action);
            }));
        m_shownChecks = checks;
    }
}

// Shared by Enter in both fields: continue when the current step's gate passes, otherwise
// revalidate so its issues show.
void GatewaySetupListenerPage::continueOrRevalidate()
{
    if (m_model.canContinue())
        m_model.continueFromCurrentStep();
    else
        m_model.revalidateCurrentStep();
}
