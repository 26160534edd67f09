/*
 * Builds the setup wizard's account step: a status pill, a sign-in form shown while signed out,
 * and a connected card shown while signed in, all inside one group. Text edits and buttons write
 * into the wizard model or call its sign-in, sign-out and continue actions. refresh() then reads
 * the model and the auth view model back into the widgets. It runs once at construction, on each
 * change of the auth view model, and when the terms check starts or stops; the model's values
 * reach the widgets only at those moments.
 */
#include "BrivelGateway/SetupWizard/GatewaySetupAccountPage.h"
#include "BrivelGateway/App/BrivelMDStoreLink.h"

#include "BrivelGateway/WindowKit/ActivityIndicator.h"
#include "BrivelGateway/App/BrivelAuthViewModel.h"
#include "BrivelGateway/WindowKit/GatewayColors.h"
#include "BrivelGateway/WindowKit/GatewayFonts.h"
#include "BrivelGateway/WindowKit/GatewaySymbols.h"
#include "BrivelGateway/SetupWizard/GatewaySetupWizardParts.h"
#include "BrivelGateway/SetupWizard/GatewaySetupWizardViewModel.h"

#include <QDesktopServices>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace GatewayColors;
namespace Parts = GatewaySetupWizardParts;

namespace {

// The pill is coloured text on a rounded fill; both colours are written as #AARRGGBB so their
// opacity carries into the style sheet.
void setPill(QLabel& pill, const QString& text, const QColor& foreground, const QColor& fill)
{
    pill.setText(text);
    pill.setStyleSheet(QStringLiteral("color: %1; background-color: %2; border-radius: 10px; padding: 4px 10px;")
                           .arg(foreground.name(QColor::HexArgb), fill.name(QColor::HexArgb)));
}

} // namespace

QString GatewaySetupAccountPage::menuPlace(bool isTrayAvailable)
{
    // The sign-in menu is named as the tray menu where a tray exists, else as the dashboard's
    // menu; the same choice words both the skip message and the form's note.
    return isTrayAvailable ? QStringLiteral("the tray menu") : QStringLiteral("the dashboard's Brivel Gateway menu");
}

QString GatewaySetupAccountPage::skipMessage(bool isTrayAvailable)
{
    return QStringLiteral("You can sign in later from %1 or Preferences.").arg(menuPlace(isTrayAvailable));
}

GatewaySetupAccountPage::GatewaySetupAccountPage(GatewaySetupWizardViewModel& model, BrivelAuthViewModel& auth,
                                                 QUrl storeURL, bool isTrayAvailable, QWidget* parent)
    : QWidget(parent), m_model(model), m_auth(auth), m_storeURL(std::move(storeURL)), m_isTrayAvailable(isTrayAvailable)
{
    // Widgets added to these layouts are reparented to this page, which then owns them.
    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(14);
    QVBoxLayout* group = nullptr;
    // groupBox hands back the group's inner layout through group, and every later row is added to
    // that layout.
    page->addWidget(Parts::groupBox(QStringLiteral("Brivel Account"), 10, &group));

    auto* statusRow = new QHBoxLayout;
    statusRow->setSpacing(8);
    statusRow->addWidget(Parts::label(QStringLiteral("Connection Status"), 12, QFont::DemiBold, white(0.70)));
    m_status = Parts::label({}, 11, QFont::DemiBold, white(0.86));
    statusRow->addWidget(m_status);
    statusRow->addStretch(1);
    group->addLayout(statusRow);

    // The form, while signed out.
    m_form = new QWidget;
    auto* form = new QVBoxLayout(m_form);
    form->setContentsMargins(0, 0, 0, 0);
    form->setSpacing(10);
    form->addWidget(Parts::label(QStringLiteral("Email"), 12, QFont::DemiBold, white(0.72)));
    m_email = new QLineEdit;
    m_email->setPlaceholderText(QStringLiteral("Email"));
    // textEdited fires only on user edits, not on setText, so refresh() copying the model into the
    // field does not echo back into the model.
    connect(m_email, &QLineEdit::textEdited, this, [this](const QString& text) { m_model.setAccountEmail(text); });
    form->addWidget(m_email);
    form->addWidget(Parts::label(QStringLiteral("Password"), 12, QFont::DemiBold, white(0.72)));
    m_password = new QLineEdit;
    m_password->setPlaceholderText(QStringLiteral("Password"));
    m_password->setEchoMode(QLineEdit::Password);
    connect(m_password, &QLineEdit::textEdited, this, [this](const QString& text) { m_model.setAccountPassword(text); });
    // Return in the password field continues when the model allows it, and otherwise asks the
    // model to revalidate the current step.
    connect(m_password, &QLineEdit::returnPressed, this, [this] {
        if (m_model.canContinue())
            m_model.continueFromCurrentStep();
        else
            m_model.revalidateCurrentStep();
    });
    form->addWidget(m_password);
    auto* actions = new QHBoxLayout;
    actions->setSpacing(10);
    m_signIn = new QPushButton(QStringLiteral("Sign in now"));
    m_signIn->setDefault(true);
    connect(m_signIn, &QPushButton::clicked, this, [this] { m_model.signIn(); });
    m_skip = new QPushButton(QStringLiteral("Skip for now"));
    // Skipping clears both credentials in the model and leaves a non-error note; the widgets show
    // the cleared values only once refresh() runs.
    connect(m_skip, &QPushButton::clicked, this, [this] {
        m_model.setAccountEmail({});
        m_model.setAccountPassword({});
        m_model.setAccountMessage(skipMessage(m_isTrayAvailable));
        m_model.setAccountMessageIsError(false);
    });
    m_formSpinner = new ActivityIndicator(14);
    actions->addWidget(m_signIn);
    actions->addWidget(m_skip);
    actions->addWidget(m_formSpinner);
    actions->addStretch(1);
    form->addLayout(actions);
    form->addWidget(Parts::label(QStringLiteral("Signing in is optional for setup completion. You can sign in later "
                                                "from %1 or Preferences.")
                                     .arg(menuPlace(m_isTrayAvailable)),
                                 12, QFont::Normal, white(0.65), true));
    form->addWidget(Parts::label(QStringLiteral("Need a Brivel Account? Create one in Brivel MD."), 12, QFont::Normal,
                                 white(0.72), true));
    m_storeLink = new QPushButton(BrivelMDStoreLink::title);
    m_storeLink->setFlat(true);
    m_storeLink->setCursor(Qt::PointingHandCursor);
    m_storeLink->setFont(GatewayFonts::system(12, QFont::DemiBold));
    m_storeLink->setStyleSheet(QStringLiteral("QPushButton { color: %1; border: none; padding: 0; text-align: left; }")
                                   .arg(withOpacity(blue(), 0.95).name(QColor::HexArgb)));
    m_storeLink->setEnabled(!m_storeURL.isEmpty());   // no page to open
    connect(m_storeLink, &QPushButton::clicked, this, [this] { QDesktopServices::openUrl(m_storeURL); });
    form->addWidget(m_storeLink, 0, Qt::AlignLeft);
    group->addWidget(m_form);

    // The connected card, while signed in.
    Parts::Card* card = Parts::Card::green(12);
    m_connected = card;
    auto* connectedRow = new QHBoxLayout;
    connectedRow->setSpacing(8);
    auto* seal = new QLabel;
    seal->setFixedSize(14, 14);
    seal->setScaledContents(true);
    seal->setPixmap(GatewaySymbols::pixmap(GatewaySymbols::checkmarkSealFill, withOpacity(green(), 0.95), 14, 2.0));
    connectedRow->addWidget(seal);
    connectedRow->addWidget(Parts::label(QStringLiteral("Account Connected"), 15, QFont::DemiBold, white(0.95)));
    connectedRow->addStretch(1);
    card->column()->addLayout(connectedRow);
    auto* nameRow = new QHBoxLayout;
    nameRow->setSpacing(14);
    auto* nameColumn = new QVBoxLayout;
    nameColumn->setSpacing(3);
    nameColumn->addWidget(Parts::label(QStringLiteral("Signed in as"), 11, QFont::DemiBold, white(0.60)));
    m_accountName = Parts::label({}, 13, QFont::DemiBold, white(0.90));
    nameColumn->addWidget(m_accountName);
    nameRow->addLayout(nameColumn);
    nameRow->addStretch(1);
    m_secure = Parts::label({}, 11, QFont::DemiBold, withOpacity(green(), 0.9));
    // The pill's text and colours are set only once; refresh() changes only its visibility.
    setPill(*m_secure, QStringLiteral("Secure"), green(), withOpacity(green(), 0.16));
    nameRow->addWidget(m_secure, 0, Qt::AlignTop);
    card->column()->addLayout(nameRow);
    card->column()->addWidget(Parts::label(QStringLiteral("You can continue to Summary, or switch accounts if you "
                                                          "signed in with the wrong workspace."),
                                           12, QFont::Normal, white(0.72), true));
    // The terms-checking row starts hidden and is shown through setCheckingTerms and refresh().
    m_termsCheck = new QWidget;
    auto* termsRow = new QHBoxLayout(m_termsCheck);
    termsRow->setContentsMargins(0, 0, 0, 0);
    termsRow->setSpacing(8);
    auto* termsSpinner = new ActivityIndicator(14);
    termsRow->addWidget(termsSpinner);
    termsRow->addWidget(Parts::label(termsCheckingText, 12, QFont::Normal, white(0.72)));
    termsRow->addStretch(1);
    m_termsCheck->hide();
    card->column()->addWidget(m_termsCheck);
    auto* switchRow = new QHBoxLayout;
    switchRow->setSpacing(10);
    m_differentAccount = new QPushButton(QStringLiteral("Use Different Account"));
    // Switching accounts signs out through the model; the form comes back once the auth state
    // reports signed out.
    connect(m_differentAccount, &QPushButton::clicked, this, [this] { m_model.signOut(); });
    m_connectedSpinner = new ActivityIndicator(14);
    switchRow->addWidget(m_differentAccount);
    switchRow->addWidget(m_connectedSpinner);
    switchRow->addStretch(1);
    card->column()->addLayout(switchRow);
    group->addWidget(m_connected);

    m_message = Parts::label({}, 12, QFont::Medium, withOpacity(green(), 0.9), true);
    group->addWidget(m_message);
    page->addStretch(1);

    // Auth changes redraw the page, and the closing refresh() fills the widgets before the first
    // such change.
    connect(&m_auth, &BrivelAuthViewModel::changed, this, &GatewaySetupAccountPage::refresh);
    refresh();
}

void GatewaySetupAccountPage::setCheckingTerms(bool checking)
{
    m_isCheckingTerms = checking;
    refresh();
}

bool GatewaySetupAccountPage::showsForm() const
{
    // True exactly when refresh() makes the form visible.
    return !m_auth.state().signedIn;
}

void GatewaySetupAccountPage::refresh()
{
    const BrivelAuthViewModel::AuthState& state = m_auth.state();
    const bool checking = m_auth.isChecking();
    if (state.signedIn)
        setPill(*m_status, QStringLiteral("Connected"), withOpacity(green(), 0.95), withOpacity(green(), 0.16));
    else
        setPill(*m_status, QStringLiteral("Not connected"), white(0.86), white(0.09));
    // The form and the card get opposite visibility, so exactly one of them shows.
    m_form->setVisible(!state.signedIn);
    m_connected->setVisible(state.signedIn);

    // Only differing text is replaced, so a field the user is typing in keeps its cursor when the
    // model already holds the same text.
    if (m_email->text() != m_model.accountEmail())
        m_email->setText(m_model.accountEmail());
    if (m_password->text() != m_model.accountPassword())
        m_password->setText(m_model.accountPassword());
    // Sign-in needs a non-blank email, a non-empty password and no check in progress; for example,
    // an email of spaces keeps it disabled, while a password of spaces is accepted.
    m_signIn->setEnabled(!m_model.accountEmail().trimmed().isEmpty() && !m_model.accountPassword().isEmpty()
                         && !checking);
    m_skip->setEnabled(!checking);
    m_formSpinner->setVisible(checking);
    // Without a display name the card shows a generic session line.
    m_accountName->setText(state.displayName.value_or(QStringLiteral("Active Brivel session")));
    // "Secure" only where the connection to the cloud is encrypted.
    m_secure->setVisible(m_model.isCloudConnectionEncrypted());
    m_differentAccount->setEnabled(!checking);
    m_connectedSpinner->setVisible(checking);
    m_termsCheck->setVisible(m_isCheckingTerms);

    // An empty message hides the label; the text is red for an error and green otherwise.
    const QString message = m_model.accountMessageText();
    m_message->setVisible(!message.isEmpty());
    m_message->setText(message);
    m_message->setStyleSheet(QStringLiteral("color: %1;").arg(
        (m_model.accountMessageIsError() ? withOpacity(red(), 0.9) : withOpacity(green(), 0.9)).name(QColor::HexArgb)));
}
