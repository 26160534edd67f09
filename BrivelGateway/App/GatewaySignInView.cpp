/*
 * Builds the sign-in sheet, a window-modal dialog over a GatewaySignInViewModel that holds all its
 * state. Edits flow into the model, and each changed() it emits runs refresh(). That copies the
 * model back into the widgets, closes the sheet once the model no longer counts it as presented,
 * and raises the success alert. Cancel, Escape and the close button all go to the model's cancel()
 * instead of closing the dialog, so the model decides when the sheet goes. presenter() returns a
 * function that opens a self-deleting sheet over any widget's window.
 */
#include "BrivelGateway/App/GatewaySignInView.h"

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

constexpr int errorLineLimit = 3;
constexpr int padding = 18;

} // namespace

GatewaySignInView::GatewaySignInView(BrivelAuthViewModel& auth, GatewayPrompts& prompts, QWidget* parent)
    : QDialog(parent), m_model(auth, prompts)
{
    setWindowTitle(GatewaySignInViewModel::title);
    setWindowModality(Qt::WindowModal);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(padding, padding, padding, padding);
    column->setSpacing(14);
    // A fixed-size layout sizes the sheet to its contents and keeps the user from resizing it.
    column->setSizeConstraint(QLayout::SetFixedSize);

    auto* title = new QLabel(GatewaySignInViewModel::title, this);
    title->setFont(GatewayFonts::system(18, QFont::DemiBold));
    auto* titleRow = new QHBoxLayout;
    titleRow->addWidget(title);
    titleRow->addStretch();
    column->addLayout(titleRow);

    auto* fields = new QVBoxLayout;
    fields->setSpacing(10);
    m_email = new QLineEdit(this);
    m_email->setPlaceholderText(GatewaySignInViewModel::emailPlaceholder);
    m_email->setInputMethodHints(Qt::ImhEmailCharactersOnly | Qt::ImhNoAutoUppercase | Qt::ImhNoPredictiveText);
    m_password = new QLineEdit(this);
    m_password->setPlaceholderText(GatewaySignInViewModel::passwordPlaceholder);
    m_password->setEchoMode(QLineEdit::Password);
    m_password->setInputMethodHints(Qt::ImhHiddenText | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText);
    // The fields span the column, which makes the sheet its fixed width.
    for (QLineEdit* field : {m_email, m_password}) {
        // Each field is at least contentWidth less the left and right padding, which sets the
        // sheet's width.
        field->setMinimumWidth(contentWidth - 2 * padding);
        fields->addWidget(field);
    }
    column->addLayout(fields);

    // The cloud's own words: plain text, never markup.
    m_error = new QLabel(this);
    m_error->setTextFormat(Qt::PlainText);
    m_error->setWordWrap(true);
    m_error->setFont(GatewayFonts::system(12));
    QPalette errorPalette = m_error->palette();
    errorPalette.setColor(QPalette::WindowText, GatewayColors::withOpacity(GatewayColors::red(), 0.9));
    m_error->setPalette(errorPalette);
    // Capped at three lines of the label's own font; a longer message is cut off.
    m_error->setMaximumHeight(QFontMetrics(m_error->font()).lineSpacing() * errorLineLimit);
    column->addWidget(m_error);

    auto* buttons = new QHBoxLayout;
    auto* cancel = new QPushButton(GatewaySignInViewModel::cancelTitle, this);
    // Not auto-default, so Return never falls to Cancel.
    cancel->setAutoDefault(false);
    m_progress = new ActivityIndicator(16, this);
    m_signIn = new QPushButton(GatewaySignInViewModel::signInTitle, this);
    m_signIn->setDefault(true);   // the prominent one, and what Return in either field presses
    buttons->addWidget(cancel);
    buttons->addStretch();
    buttons->addWidget(m_progress);
    buttons->addWidget(m_signIn);
    column->addLayout(buttons);

    // Only user typing, through textEdited, reaches the model. refresh() setting the text does not
    // echo back into the model.
    connect(m_email, &QLineEdit::textEdited, this, [this](const QString& text) { m_model.setEmail(text); });
    connect(m_password, &QLineEdit::textEdited, this, [this](const QString& text) { m_model.setPassword(text); });
    connect(cancel, &QPushButton::clicked, &m_model, &GatewaySignInViewModel::cancel);
    connect(m_signIn, &QPushButton::clicked, this, [this] {
        QCoro::Task<> submitted = m_model.submitSignIn();   // goes on when dropped here
    });
    connect(&m_model, &GatewaySignInViewModel::changed, this, &GatewaySignInView::refresh);
    // An initial pass fills the widgets before the model first emits changed().
    refresh();
}

std::function<void(QWidget&)> GatewaySignInView::presenter(BrivelAuthViewModel& auth, GatewayPrompts& prompts)
{
    return [&auth, &prompts](QWidget& over) {
        auto* sheet = new GatewaySignInView(auth, prompts, over.window());   // owned by that window until it closes
        // Deletes the sheet once it closes; otherwise its parent window would keep it until that
        // window is destroyed.
        sheet->setAttribute(Qt::WA_DeleteOnClose);
        // open() returns at once and blocks only the sheet's own window.
        sheet->open();
    };
}

void GatewaySignInView::reject()
{
    // Does not call the base class, so the dialog stays open here. It closes in refresh() once the
    // model stops reporting itself presented.
    m_model.cancel();
}

void GatewaySignInView::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // The model hears of the sheet only after the base class has shown it.
    m_model.appeared();
}

void GatewaySignInView::refresh()
{
    if (!m_model.isPresented()) {
        // done() only while visible, so a sheet never shown is not finished twice.
        if (isVisible())
            done(QDialog::Rejected);
        return;
    }
    // Text is set only when it differs. setText moves the cursor to the end, which would disturb
    // typing if it ran on every change.
    if (m_email->text() != m_model.email())
        m_email->setText(m_model.email());
    if (m_password->text() != m_model.password())
        m_password->setText(m_model.password());
    const QString error = m_model.errorText();
    m_error->setText(error);
    m_error->setVisible(!error.isEmpty());
    m_progress->setVisible(m_model.isChecking());
    m_signIn->setEnabled(m_model.canSignIn());
    // m_isAlertUp keeps each later changed() from opening another alert while one is showing.
    if (m_model.showSuccessAlert() && !m_isAlertUp)
        showSuccessAlert();
}

void GatewaySignInView::showSuccessAlert()
{
    m_isAlertUp = true;
    const GatewayAlert alert{GatewaySignInViewModel::successTitle, m_model.successMessage(),
                             {GatewaySignInViewModel::continueTitle}, QMessageBox::Information};
    // The box leaves the unique_ptr here; the sheet becomes its parent on the next step and
    // deletes it.
    QMessageBox* box = GatewayAlerts::messageBox(alert).release();
    // Passing the box's own flags keeps it a separate dialog window; without them setParent would
    // embed it as a child widget.
    box->setParent(this, box->windowFlags());   // owned by the sheet from here
    box->setWindowModality(Qt::WindowModal);
    box->setAttribute(Qt::WA_DeleteOnClose);
    connect(box, &QMessageBox::finished, this, [this] {
        // The flag clears before confirmSuccess(), so any refresh that call triggers sees no alert
        // up.
        m_isAlertUp = false;
        m_model.confirmSuccess();
    });
    box->open();
}
