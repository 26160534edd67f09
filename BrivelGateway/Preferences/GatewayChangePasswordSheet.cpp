/*
 * Builds the password dialog from the view model's texts, forwards each keystroke to the model,
 * and redraws itself from the model every time the model emits changed. Save starts the model's
 * save coroutine. When that ends, the model's active alert opens as a window-modal message box.
 * Closing the box asks the model whether it confirmed a success; if so, onSuccess runs and the
 * sheet accepts, otherwise it stays open for another try. Every way out passes through done, which
 * empties the fields before the model's entries.
 */
#include "BrivelGateway/Preferences/GatewayChangePasswordSheet.h"

#include "BrivelGateway/WindowKit/DashboardLabel.h"
#include "BrivelGateway/WindowKit/ActivityIndicator.h"
#include "BrivelGateway/App/GatewayAlerts.h"
#include "BrivelGateway/WindowKit/GatewayColors.h"
#include "BrivelGateway/WindowKit/GatewayFonts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr int passwordSheetPadding = 20;

// Masks the entry and asks input methods to hide, not store and not predict it, since it holds a
// password; the parent owns the field.
QLineEdit* secureField(const QString& placeholder, QWidget* parent)
{
    auto* field = new QLineEdit(parent);
    field->setPlaceholderText(placeholder);
    field->setEchoMode(QLineEdit::Password);
    field->setInputMethodHints(Qt::ImhHiddenText | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText);
    return field;
}

} // namespace

GatewayChangePasswordSheet::GatewayChangePasswordSheet(std::function<void()> onSuccess, QWidget* parent)
    : QDialog(parent), m_onSuccess(std::move(onSuccess))
{
    using Model = GatewayChangePasswordViewModel;
    setWindowTitle(Model::title);
    setWindowModality(Qt::WindowModal);
    // Opens at the ideal size but can be shrunk as far as the minimum.
    setMinimumSize(minimumContentSize);
    resize(idealContentSize);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(passwordSheetPadding, passwordSheetPadding, passwordSheetPadding, passwordSheetPadding);
    column->setSpacing(8);

    auto* title = new QLabel(Model::title, this);
    title->setFont(GatewayFonts::system(15, QFont::DemiBold));
    column->addWidget(title);

    const QFont sectionFont = GatewayFonts::system(11, QFont::DemiBold);
    // Each field's placeholder repeats its title; the confirm field has no label of its own and
    // sits under New Password.
    m_current = secureField(Model::currentPasswordTitle, this);
    m_new = secureField(Model::newPasswordTitle, this);
    m_confirm = secureField(Model::confirmPasswordTitle, this);
    column->addWidget(dashboardLabel(Model::currentPasswordTitle, sectionFont, QPalette::PlaceholderText, this));
    column->addWidget(m_current);
    column->addSpacing(6);
    column->addWidget(dashboardLabel(Model::newPasswordTitle, sectionFont, QPalette::PlaceholderText, this));
    column->addWidget(m_new);
    column->addWidget(m_confirm);

    m_error = new QLabel(this);
    m_error->setTextFormat(Qt::PlainText);   // may be the cloud's own words
    m_error->setWordWrap(true);
    m_error->setFont(GatewayFonts::system(12));
    // Only this label's own palette is changed, so the red stays on the error line.
    QPalette errorPalette = m_error->palette();
    errorPalette.setColor(QPalette::WindowText, GatewayColors::red());
    m_error->setPalette(errorPalette);
    column->addWidget(m_error);

    // The spinner row is shown only while refresh finds a save under way.
    m_savingRow = new QWidget(this);
    auto* saving = new QHBoxLayout(m_savingRow);
    saving->setContentsMargins(0, 0, 0, 0);
    saving->setSpacing(8);
    saving->addWidget(new ActivityIndicator(14, m_savingRow));
    auto* savingText = new QLabel(Model::savingText, m_savingRow);
    savingText->setFont(GatewayFonts::system(12));
    savingText->setForegroundRole(QPalette::PlaceholderText);
    saving->addWidget(savingText);
    saving->addStretch();
    column->addWidget(m_savingRow);
    column->addStretch();

    auto* buttons = new QHBoxLayout;
    m_cancel = new QPushButton(Model::cancelTitle, this);
    // Save is the default button and Cancel never takes that role, so Return in a field saves
    // instead of closing.
    m_cancel->setAutoDefault(false);
    m_save = new QPushButton(Model::saveTitle, this);
    m_save->setDefault(true);
    buttons->addStretch();
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_save);
    column->addLayout(buttons);

    // textEdited fires only for the user's typing, not for setText, so refresh writing the model's
    // text back does not echo into the model.
    connect(m_current, &QLineEdit::textEdited, &m_model, &Model::setCurrentPassword);
    connect(m_new, &QLineEdit::textEdited, &m_model, &Model::setNewPassword);
    connect(m_confirm, &QLineEdit::textEdited, &m_model, &Model::setConfirmPassword);
    // Cancel goes through reject, which refuses to close while a save runs.
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_save, &QPushButton::clicked, this, [this] {
        QCoro::Task<> saving = m_model.save();   // goes on when dropped here
    });
    connect(&m_model, &Model::changed, this, &GatewayChangePasswordSheet::refresh);
    // Draws the initial state once, because changed has not fired yet.
    refresh();
}

void GatewayChangePasswordSheet::done(int result)
{
    // Whatever closes the sheet, nothing typed stays behind: the fields first, so that none still
    // points at an entry as the model lets go of it.
    for (QLineEdit* field : {m_current, m_new, m_confirm})
        field->clear();
    m_model.clearEntries();
    // The dialog finishes only after clearing, so anything reacting to finished already sees empty
    // entries.
    QDialog::done(result);
}

void GatewayChangePasswordSheet::reject()
{
    // The sheet stays open; the save's end raises the alert whose OK can close it.
    if (m_model.isSaving())
        return;
    QDialog::reject();
}

void GatewayChangePasswordSheet::refresh()
{
    // Copies the model's entries into the fields only where they differ, because setText resets
    // the cursor and undo history; after clearEntries this writes empty text into each field.
    const std::pair<QLineEdit*, const QString&> entries[] = {
        {m_current, m_model.currentPassword()},
        {m_new, m_model.newPassword()},
        {m_confirm, m_model.confirmPassword()},
    };
    for (const auto& [field, text] : entries) {
        if (field->text() != text)
            field->setText(text);
    }
    // The label always holds the error text, which is empty when there is none, but is shown only
    // while an error exists.
    const QString error = m_model.errorText();
    m_error->setText(error);
    m_error->setVisible(m_model.errorMessage().has_value());
    m_savingRow->setVisible(m_model.isSaving());
    // Both buttons lock during a save, so neither Cancel nor a second Save can act on the request.
    m_cancel->setEnabled(!m_model.isSaving());
    m_save->setEnabled(!m_model.isSaving());
    // m_isAlertUp keeps an alert from being opened again by the changed signals that arrive while
    // it is up.
    if (m_model.activeAlert() && !m_isAlertUp)
        showAlert(*m_model.activeAlert());
}

void GatewayChangePasswordSheet::showAlert(const PasswordChangeAlert& alert)
{
    using Model = GatewayChangePasswordViewModel;
    // Set before the box opens, so any refresh in the meantime skips this alert.
    m_isAlertUp = true;
    const bool success = alert.kind == PasswordChangeAlert::Kind::success;
    // A failure shows the model's sentence as its message; a success always shows the fixed
    // success text.
    const GatewayAlert shown{success ? Model::successAlertTitle : Model::failureAlertTitle,
                             success ? Model::successAlertMessage : alert.message,
                             {Model::okTitle},
                             success ? QMessageBox::Information : QMessageBox::Warning};
    // Takes the box out of its unique pointer. Reparenting keeps it above the sheet and deletes it
    // with the sheet, and WA_DeleteOnClose deletes it once it closes.
    QMessageBox* box = GatewayAlerts::messageBox(shown).release();
    box->setParent(this, box->windowFlags());   // owned by the sheet from here
    box->setWindowModality(Qt::WindowModal);
    box->setAttribute(Qt::WA_DeleteOnClose);
    // finished fires however the box closes. dismissAlert clears the model's alert and returns
    // true only for a success, so after a failure the sheet stays open with the entries kept.
    connect(box, &QMessageBox::finished, this, [this] {
        m_isAlertUp = false;
        if (!m_model.dismissAlert())
            return;
        // onSuccess may be empty; it runs before accept, while the sheet is still open.
        if (m_onSuccess)
            m_onSuccess();
        // accept passes through done, so the entries are cleared here too.
        accept();
    });
    box->open();
}
