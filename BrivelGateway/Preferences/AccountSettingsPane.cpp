/*
 * Builds the account pane's widgets once, then drives them from an AccountSettingsPaneViewModel.
 * The constructor puts a signed-out block, a signed-in block and three message lines in a scroll
 * area. It connects the model's changed signal to refresh() and calls refresh() once. refresh()
 * reads the auth and account models and sets each widget's text, visibility and enabled state.
 * Profile fields are kept in m_fields as edit/getter pairs so one loop updates them all, while the
 * linked-workplace rows are rebuilt on each refresh. Typing and button clicks go back into the
 * model; its asynchronous operations return QCoro tasks that are started and dropped where they
 * are called.
 */
#include "BrivelGateway/Preferences/AccountSettingsPane.h"

#include "BrivelGateway/WindowKit/DashboardLabel.h"
#include "BrivelGateway/WindowKit/ActivityIndicator.h"
#include "BrivelGateway/WindowKit/GatewayColors.h"
#include "BrivelGateway/WindowKit/GatewayFonts.h"
#include "BrivelGateway/Terms/GatewayBrivelCloudTermsView.h"
#include "BrivelGateway/Preferences/GatewayChangePasswordSheet.h"

#include <QDesktopServices>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// The body's content width: the pane adds the 24-pixel left and right margins to it.
constexpr int maximumBodyWidth = 640;
// Height cap, in text lines, of the limited message lines.
constexpr int messageLineLimit = 3;

QLabel* paneTextLabel(const QString& text, int pointSize, QWidget* parent, bool secondary = false,
                  QFont::Weight weight = QFont::Normal)
{
    // secondary picks the placeholder colour role, the pane's grey for hints and read-only values.
    QLabel* label = dashboardLabel(text, GatewayFonts::system(pointSize, weight),
                                   secondary ? QPalette::PlaceholderText : QPalette::WindowText, parent);
    label->setWordWrap(true);
    return label;
}

// A coloured 12-point line for success or error text. Limited, it is at most messageLineLimit
// lines tall; e.g. a line spacing of 16 gives 48 pixels, and longer text is cut off rather than
// pushing the rows below down.
QLabel* messageLine(const QColor& color, QWidget* parent, bool limited)
{
    QLabel* line = paneTextLabel(QString(), 12, parent);
    // The colour goes into the label's own palette, so only this label changes.
    QPalette palette = line->palette();
    palette.setColor(QPalette::WindowText, color);
    line->setPalette(palette);
    if (limited)
        line->setMaximumHeight(QFontMetrics(line->font()).lineSpacing() * messageLineLimit);
    return line;
}

QFrame* divider(QWidget* parent)
{
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

// A titled section: the title above a framed card holding the given layout.
QWidget* section(const QString& title, QLayout* content, QWidget* parent)
{
    // The card takes ownership of the content layout; the title is drawn secondary, 13 point,
    // demi-bold.
    auto* box = new QWidget(parent);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    column->addWidget(paneTextLabel(title, 13, box, true, QFont::DemiBold));
    auto* card = new QFrame(box);
    card->setFrameShape(QFrame::StyledPanel);
    card->setLayout(content);
    column->addWidget(card);
    return box;
}

} // namespace

AccountSettingsPane::AccountSettingsPane(BrivelAuthViewModel& auth, NotificationCenter& notifications,
                                         UrlOpener openUrl,
                                         const GatewayBrivelCloudTermsCoordinator::Factory& makeTermsCoordinator,
                                         QWidget* parent)
    : QWidget(parent),
      m_model(auth, notifications, makeTermsCoordinator),
      m_openUrl(openUrl ? std::move(openUrl) : [](const QUrl& url) { QDesktopServices::openUrl(url); })
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(this);
    // Resizable, so the body is stretched to the viewport's width and scrolls only vertically.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    outer->addWidget(scroll);

    auto* body = new QWidget(scroll);
    // 640 plus the 24 + 24 margins set below.
    body->setMaximumWidth(maximumBodyWidth + 48);
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(24, 24, 24, 52);
    column->setSpacing(18);
    // Never squeezed below what its rows need, also while a block that just appeared is laid out:
    // the pane scrolls instead of cutting rows off.
    column->setSizeConstraint(QLayout::SetMinimumSize);
    column->addWidget(paneTextLabel(AccountSettingsPaneViewModel::title, 24, body, false, QFont::DemiBold));
    m_subtitle = paneTextLabel(QString(), 13, body, true);
    column->addWidget(m_subtitle);

    // Both blocks are always in the column; refresh() shows exactly one of them.
    m_signedOut = buildSignedOut();
    m_signedIn = buildSignedIn();
    column->addWidget(m_signedOut);
    column->addWidget(m_signedIn);
    m_success = messageLine(GatewayColors::green(), body, false);
    m_termsError = messageLine(GatewayColors::red(), body, true);
    m_error = messageLine(GatewayColors::red(), body, true);
    column->addWidget(m_success);
    column->addWidget(m_termsError);
    column->addWidget(m_error);
    // The stretch keeps the content at the top when the pane is taller than it.
    column->addStretch();
    scroll->setWidget(body);

    // Connected before the first refresh(), so no change can fall between the initial fill and the
    // connection.
    connect(&m_model, &AccountSettingsPaneViewModel::changed, this, &AccountSettingsPane::refresh);
    // Each change of the terms coordinator goes to termsChanged(), which presents the terms sheet.
    connect(&m_model.termsCoordinator(), &GatewayBrivelCloudTermsCoordinator::changed, this,
            &AccountSettingsPane::termsChanged);
    refresh();
}

AccountSettingsPane::~AccountSettingsPane()
{
    // m_termsSheet is a QPointer and reads null once the sheet is gone, so this delete does
    // nothing then.
    delete m_termsSheet;   // it shows the model's coordinator, which goes before the child widgets do
}

GatewayBrivelCloudTermsView* AccountSettingsPane::termsSheet() const
{
    return m_termsSheet;
}

QWidget* AccountSettingsPane::buildSignedOut()
{
    auto* block = new QWidget(this);
    auto* column = new QVBoxLayout(block);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);

    // No parent yet: section() sets it on the card.
    auto* status = new QVBoxLayout;
    status->setContentsMargins(12, 10, 12, 10);
    status->setSpacing(10);
    status->addWidget(paneTextLabel(QStringLiteral("Signed out"), 14, block, false, QFont::DemiBold));
    status->addWidget(paneTextLabel(QStringLiteral("No account is currently authenticated."), 13, block, true));
    status->addWidget(divider(block));
    status->addWidget(paneTextLabel(QStringLiteral("Need a Brivel Account? Create one in Brivel MD."), 12, block, true));
    auto* storeLink = new QPushButton(BrivelMDStoreLink::title, block);
    storeLink->setFlat(true);
    storeLink->setFont(GatewayFonts::system(12, QFont::DemiBold));
    connect(storeLink, &QPushButton::clicked, this,
            [this] { m_openUrl(AccountSettingsPaneViewModel::brivelMDAppStoreURL()); });
    status->addWidget(storeLink, 0, Qt::AlignLeft);
    column->addWidget(section(QStringLiteral("Status"), status, block));

    auto* signIn = new QVBoxLayout;
    signIn->setContentsMargins(12, 10, 12, 10);
    signIn->setSpacing(12);
    signIn->addWidget(
        paneTextLabel(QStringLiteral("Sign in to enable Brivel Cloud uploads and account-linked workflows."), 12, block, true));
    m_email = new QLineEdit(block);
    m_email->setPlaceholderText(QStringLiteral("Email"));
    m_password = new QLineEdit(block);
    m_password->setPlaceholderText(QStringLiteral("Password"));
    m_password->setEchoMode(QLineEdit::Password);
    // Keeps the password out of input-method suggestions and prediction.
    m_password->setInputMethodHints(Qt::ImhHiddenText | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText);
    for (QLineEdit* field : {m_email, m_password}) {
        field->setMaximumWidth(460);
        signIn->addWidget(field);
    }
    // Limited to three lines, so a long sign-in error cannot push the button off the card.
    m_authError = messageLine(GatewayColors::red(), block, true);
    signIn->addWidget(m_authError);
    auto* buttonRow = new QHBoxLayout;
    buttonRow->setSpacing(10);
    m_signIn = new QPushButton(QStringLiteral("Sign In"), block);
    // Shown by refresh() only while the auth model is checking.
    m_signInProgress = new ActivityIndicator(14, block);
    buttonRow->addWidget(m_signIn);
    buttonRow->addWidget(m_signInProgress);
    buttonRow->addStretch();
    signIn->addLayout(buttonRow);
    column->addWidget(section(QStringLiteral("Sign In"), signIn, block));

    // textEdited fires only for user typing, not for the setText() calls in refresh(), so writing
    // the model's values back does not loop into the model again.
    connect(m_email, &QLineEdit::textEdited, &m_model, &AccountSettingsPaneViewModel::setSignInEmail);
    connect(m_password, &QLineEdit::textEdited, &m_model, &AccountSettingsPaneViewModel::setSignInPassword);
    // The button and Return in either field all run this one lambda.
    const auto submit = [this] { QCoro::Task<> signingIn = m_model.signIn(); };   // goes on when dropped here
    connect(m_signIn, &QPushButton::clicked, this, submit);
    connect(m_email, &QLineEdit::returnPressed, this, submit);
    connect(m_password, &QLineEdit::returnPressed, this, submit);
    return block;
}

QWidget* AccountSettingsPane::buildSignedIn()
{
    auto* block = new QWidget(this);
    auto* column = new QVBoxLayout(block);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);

    auto* session = new QHBoxLayout;
    session->setContentsMargins(14, 12, 14, 12);
    auto* sessionText = new QVBoxLayout;
    sessionText->setSpacing(6);
    sessionText->addWidget(paneTextLabel(QStringLiteral("Signed in"), 14, block, false, QFont::DemiBold));
    m_sessionLine = paneTextLabel(QString(), 13, block, true);
    sessionText->addWidget(m_sessionLine);
    session->addLayout(sessionText, 1);
    auto* signOut = new QPushButton(QStringLiteral("Sign out"), block);
    // Top-aligned, so the button stays level with the "Signed in" title when the session line
    // wraps.
    session->addWidget(signOut, 0, Qt::AlignTop);
    column->addWidget(section(QStringLiteral("Status"), session, block));
    connect(signOut, &QPushButton::clicked, this, [this] { QCoro::Task<> signingOut = m_model.signOut(); });

    auto* security = new QHBoxLayout;
    security->setContentsMargins(14, 12, 14, 12);
    security->setSpacing(12);
    security->addWidget(paneTextLabel(QStringLiteral("Update your Brivel account password."), 13, block, true), 1);
    auto* changePassword = new QPushButton(QStringLiteral("Change Password…"), block);
    security->addWidget(changePassword);
    column->addWidget(section(QStringLiteral("Security"), security, block));
    connect(changePassword, &QPushButton::clicked, this, &AccountSettingsPane::openPasswordSheet);

    // Spinner row, shown while there is no user yet and the account is loading.
    m_loadingRow = new QWidget(block);
    auto* loading = new QHBoxLayout(m_loadingRow);
    loading->setContentsMargins(0, 0, 0, 0);
    loading->setSpacing(8);
    loading->addWidget(new ActivityIndicator(14, m_loadingRow));
    loading->addWidget(paneTextLabel(QStringLiteral("Loading account details…"), 13, m_loadingRow, true), 1);
    column->addWidget(m_loadingRow);

    // Shown when there is no user and nothing is loading, e.g. after a first load failed.
    m_retryRow = new QWidget(block);
    auto* retry = new QHBoxLayout(m_retryRow);
    retry->setContentsMargins(0, 0, 0, 0);
    auto* retryButton = new QPushButton(QStringLiteral("Retry"), m_retryRow);
    retry->addWidget(retryButton);
    retry->addStretch();
    column->addWidget(m_retryRow);
    connect(retryButton, &QPushButton::clicked, this, [this] { QCoro::Task<> loading = m_model.account().load(true); });

    // m_profile must exist before refresh() runs, since refreshWorkplaces() parents rows to it.
    m_profile = buildProfile();
    column->addWidget(m_profile);
    return block;
}

QWidget* AccountSettingsPane::buildProfile()
{
    using Model = GatewayAccountSettingsViewModel;
    auto* profile = new QWidget(this);
    profile->setMaximumWidth(560);
    auto* column = new QVBoxLayout(profile);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);

    auto* header = new QHBoxLayout;
    header->setSpacing(12);
    auto* headerText = new QVBoxLayout;
    headerText->setSpacing(2);
    headerText->addWidget(paneTextLabel(QStringLiteral("Profile"), 14, profile, false, QFont::DemiBold));
    headerText->addWidget(paneTextLabel(QStringLiteral("Review and manage your account information."), 12, profile, true));
    header->addLayout(headerText, 1);
    m_reload = new QPushButton(QStringLiteral("Reload"), profile);
    m_cancel = new QPushButton(QStringLiteral("Cancel"), profile);
    m_save = new QPushButton(QStringLiteral("Save Changes"), profile);
    m_edit = new QPushButton(QStringLiteral("Edit Profile"), profile);
    m_saving = new ActivityIndicator(14, profile);
    // All five are always in the header; refresh() shows Edit outside editing and Cancel and Save
    // during it.
    for (QWidget* control : std::initializer_list<QWidget*>{m_reload, m_cancel, m_save, m_edit, m_saving})
        header->addWidget(control);
    column->addLayout(header);

    Model& account = m_model.account();
    // The lambdas hold a reference to the model's account object, fetched once here.
    connect(m_reload, &QPushButton::clicked, this, [&account] { QCoro::Task<> loading = account.load(true); });
    connect(m_edit, &QPushButton::clicked, &account, &Model::beginEditing);
    connect(m_cancel, &QPushButton::clicked, &account, &Model::cancelEditing);
    connect(m_save, &QPushButton::clicked, this, [&account] { QCoro::Task<> saving = account.save(); });

    // Each call adds one labelled, right-aligned, frameless edit whose typing goes to the setter.
    // It records the edit, the getter and the label in m_fields, so refresh() can pull the value
    // back.
    const auto fieldRow = [this, profile, &account](QVBoxLayout* rows, const QString& label,
                                                    const QString& (Model::*read)() const,
                                                    void (Model::*write)(const QString&)) {
        auto* row = new QHBoxLayout;
        row->setContentsMargins(14, 10, 14, 10);
        row->setSpacing(18);
        row->addWidget(paneTextLabel(label, 13, profile, true));
        auto* edit = new QLineEdit(profile);
        edit->setFrame(false);
        edit->setAlignment(Qt::AlignRight);
        // Read-only, a value is drawn in the secondary style.
        QPalette colours = edit->palette();
        // Fields are disabled while read-only; drawing disabled text in the placeholder colour
        // makes those values look secondary instead of greyed out.
        colours.setColor(QPalette::Disabled, QPalette::Text, colours.color(QPalette::Active, QPalette::PlaceholderText));
        edit->setPalette(colours);
        row->addWidget(edit, 1);
        rows->addLayout(row);
        // textEdited again, so refresh()'s setText() does not echo into the setter.
        connect(edit, &QLineEdit::textEdited, &account, write);
        m_fields.append({edit, read, label});
    };

    auto* personal = new QVBoxLayout;
    personal->setSpacing(0);
    fieldRow(personal, QStringLiteral("Title"), &Model::title, &Model::setTitle);
    fieldRow(personal, QStringLiteral("First Name"), &Model::firstName, &Model::setFirstName);
    fieldRow(personal, QStringLiteral("Middle Name"), &Model::middleName, &Model::setMiddleName);
    fieldRow(personal, QStringLiteral("Last Name"), &Model::lastName, &Model::setLastName);
    fieldRow(personal, QStringLiteral("Suffix"), &Model::suffix, &Model::setSuffix);
    fieldRow(personal, QStringLiteral("Profession"), &Model::profession, &Model::setProfession);
    column->addWidget(section(QStringLiteral("Personal Information"), personal, profile));

    auto* contact = new QVBoxLayout;
    contact->setSpacing(0);
    // The email is a plain label, not an edit: it is outside m_fields and so never becomes
    // editable.
    auto* emailRow = new QHBoxLayout;
    emailRow->setContentsMargins(14, 10, 14, 10);
    emailRow->addWidget(paneTextLabel(QStringLiteral("Email"), 13, profile, true));
    emailRow->addStretch();
    m_accountEmail = paneTextLabel(QString(), 13, profile, true);
    // No wrapping, so a long address stays on one line beside its label.
    m_accountEmail->setWordWrap(false);
    emailRow->addWidget(m_accountEmail);
    contact->addLayout(emailRow);
    fieldRow(contact, QStringLiteral("Phone Number"), &Model::phoneNumber, &Model::setPhoneNumber);
    column->addWidget(section(QStringLiteral("Contact"), contact, profile));

    auto* workplace = new QVBoxLayout;
    workplace->setSpacing(0);
    fieldRow(workplace, QStringLiteral("Primary Workplace"), &Model::workplace, &Model::setWorkplace);
    // Filled, and emptied again, by refreshWorkplaces(), below the primary-workplace row.
    m_workplaceRows = new QVBoxLayout;
    m_workplaceRows->setContentsMargins(14, 0, 14, 0);
    m_workplaceRows->setSpacing(8);
    workplace->addLayout(m_workplaceRows);
    column->addWidget(section(QStringLiteral("Workplace"), workplace, profile));
    return profile;
}

void AccountSettingsPane::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Runs on every show of the pane, not only the first.
    QCoro::Task<> following = m_model.stateChanged();   // goes on when dropped here
}

void AccountSettingsPane::openPasswordSheet()
{
    // The model is told before the sheet opens.
    m_model.passwordChangeStarted();
    // The sheet's callback reports a finished change to the model; the window is its parent, so it
    // shows over the whole window.
    auto* sheet = new GatewayChangePasswordSheet([this] { m_model.passwordChanged(); }, window());
    sheet->setAttribute(Qt::WA_DeleteOnClose);   // owned by the window until it closes
    // The sheet is the connection's context, so the connection ends when the sheet is deleted on
    // close.
    connect(&m_model.auth(), &BrivelAuthViewModel::changed, sheet, [this, sheet] {
        if (!m_model.auth().isSignedIn())
            sheet->reject();   // signed out: the sheet has nothing left to change
    });
    sheet->open();
}

void AccountSettingsPane::termsChanged()
{
    // present() gets the QPointer member, the coordinator, this pane and two callbacks: accepting
    // calls termsAccepted() and declining starts termsDeclined().
    GatewayBrivelCloudTermsView::present(
        m_termsSheet, m_model.termsCoordinator(), this, [this] { m_model.termsAccepted(); },
        [this] { QCoro::Task<> signingOut = m_model.termsDeclined(); });   // goes on when dropped here
}

void AccountSettingsPane::refresh()
{
    const BrivelAuthViewModel& auth = m_model.auth();
    const GatewayAccountSettingsViewModel& account = m_model.account();
    m_subtitle->setText(m_model.subtitle());
    // Exactly one of the two blocks is visible, chosen by the sign-in state.
    m_signedOut->setVisible(!auth.isSignedIn());
    m_signedIn->setVisible(auth.isSignedIn());

    // QLineEdit::setText() moves the cursor to the end and clears undo, so the text is written
    // only when it differs; this leaves a field being typed in undisturbed.
    if (m_email->text() != m_model.signInEmail())
        m_email->setText(m_model.signInEmail());
    if (m_password->text() != m_model.signInPassword())
        m_password->setText(m_model.signInPassword());
    m_authError->setText(auth.lastAuthErrorText());
    // Hidden when empty, so no blank line takes space.
    m_authError->setVisible(!auth.lastAuthErrorText().isEmpty());
    m_signIn->setEnabled(m_model.canSignIn());
    m_signInProgress->setVisible(auth.isChecking());

    m_sessionLine->setText(m_model.sessionLine());
    m_sessionLine->setVisible(!m_model.sessionLine().isEmpty());
    // Three cases: no user and loading shows the spinner row, no user and not loading shows Retry,
    // and a user shows the profile.
    m_loadingRow->setVisible(!account.hasUser() && account.isLoading());
    m_retryRow->setVisible(!account.hasUser() && !account.isLoading());
    m_profile->setVisible(account.hasUser());

    // Reload and Edit are disabled while loading or saving; Cancel is disabled only while saving.
    const bool busy = account.isLoading() || account.isSaving();
    m_reload->setEnabled(!busy);
    m_edit->setVisible(!account.isEditing());
    m_edit->setEnabled(!busy);
    m_cancel->setVisible(account.isEditing());
    m_cancel->setEnabled(!account.isSaving());
    m_save->setVisible(account.isEditing());
    m_save->setEnabled(account.canSave());
    m_saving->setVisible(account.isSaving());
    // Fields accept typing only in editing mode and not while a save is running.
    const bool editable = account.isEditing() && !account.isSaving();
    for (const ProfileField& field : m_fields) {
        // Calls the getter stored in m_fields on the account model.
        const QString& text = (account.*field.read)();
        if (field.edit->text() != text)
            field.edit->setText(text);
        field.edit->setEnabled(editable);
        // The label stands in for an empty value only while it can be typed: read-only, in the same grey as
        // the values, it would read as one.
        field.edit->setPlaceholderText(editable ? field.label : QString());
    }
    // A missing or blank email is shown as an em dash.
    m_accountEmail->setText(account.email().trimmed().isEmpty() ? QStringLiteral("—") : account.email());
    // Workplace rows are rebuilt on every refresh, not patched.
    refreshWorkplaces();

    m_success->setText(account.successMessage().value_or(QString()));
    // Shown whenever a message is set, even an empty one; the terms line below is shown only for
    // non-empty text.
    m_success->setVisible(account.successMessage().has_value());
    const QString termsError = m_model.brivelCloudTermsErrorText();
    m_termsError->setText(termsError);
    m_termsError->setVisible(!termsError.isEmpty());
    m_error->setText(account.errorMessage().value_or(QString()));
    m_error->setVisible(account.errorMessage().has_value());
}

void AccountSettingsPane::refreshWorkplaces()
{
    // takeAt(0) until it returns null empties the layout; delete item frees only the layout item.
    while (QLayoutItem* item = m_workplaceRows->takeAt(0)) {
        if (QWidget* row = item->widget()) {
            // Hidden at once and deleted later from the event loop, so the old row neither stays
            // visible nor is destroyed in the middle of current event handling.
            row->hide();
            row->deleteLater();
        }
        delete item;
    }
    const QList<BrvUserWorkplace>& linked = m_model.account().workplaces();
    // No linked workplaces leaves the area empty: no divider and no heading.
    if (linked.isEmpty())
        return;
    // Rows are parented to m_profile, which holds the layout.
    m_workplaceRows->addWidget(divider(m_profile));
    m_workplaceRows->addWidget(paneTextLabel(QStringLiteral("Linked Workplaces"), 11, m_profile, true, QFont::DemiBold));
    for (const BrvUserWorkplace& entry : linked) {
        // A missing or blank name is shown as "Unnamed workplace".
        const QString name = entry.name.value_or(QString()).trimmed();
        auto* row = new QWidget(m_profile);
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(8);
        line->addWidget(paneTextLabel(name.isEmpty() ? QStringLiteral("Unnamed workplace") : name, 12, row, true,
                                  QFont::DemiBold));
        // Workplaces marked default get a small bold "Default" tag after their name.
        if (entry.isDefault)
            line->addWidget(paneTextLabel(QStringLiteral("Default"), 10, row, true, QFont::Bold));
        line->addStretch();
        m_workplaceRows->addWidget(row);
    }
}
