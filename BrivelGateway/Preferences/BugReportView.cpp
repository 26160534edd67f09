/*
 * Builds the bug report form and keeps it in step with a GatewayBugReportViewModel that it owns.
 * User input goes one way, from the check boxes, description, attachment buttons, Cancel and
 * Submit into the model's setters and actions. State comes back the other way: every changed
 * signal from the model runs refresh(), which copies the model's values onto the widgets and
 * rebuilds the attachment rows only when the list differs from the one last shown. When a send
 * ends, refresh() opens one window-modal outcome alert. Closing that alert clears the outcome in
 * the model, and on success it also closes the form through the onClose callback.
 */
#include "BrivelGateway/Preferences/BugReportView.h"

#include "BrivelGateway/WindowKit/ActivityIndicator.h"
#include "BrivelGateway/App/GatewayAlerts.h"
#include "BrivelGateway/WindowKit/GatewayFonts.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Used as the margin on all four sides of the outer column.
constexpr int sheetPadding = 20;
constexpr int descriptionMinimumHeight = 180;

const QString issueDetailsTitle = QStringLiteral("Issue Details");
const QString reproducibleTitle = QStringLiteral("Issue is reproducible");
const QString duringImportTitle = QStringLiteral("Happened during import");
const QString duringOpeningTitle = QStringLiteral("Happened during opening");
const QString attachmentsTitle = QStringLiteral("Attachments");
const QString attachmentsFooter = QStringLiteral("Attachments are required for import/opening issues.");
const QString noFilesText = QStringLiteral("No files attached.");
const QString removeTitle = QStringLiteral("Remove");
const QString attachFilesTitle = QStringLiteral("Attach Files…");
const QString descriptionTitle = QStringLiteral("Description");
const QString descriptionFooter = QStringLiteral("Please include steps to reproduce and expected behavior.");
const QString closeTitle = QStringLiteral("Close");
const QString submitTitle = QStringLiteral("Submit");
const QString cancelSendingTitle = QStringLiteral("Cancel");
const QString sentTitle = QStringLiteral("Bug Report Sent");
const QString sentMessage = QStringLiteral("Report has been sent successfully.");
const QString failedTitle = QStringLiteral("Failed to Send");
const QString unknownErrorText = QStringLiteral("Unknown error.");
const QString okTitle = QStringLiteral("OK");

// Builds the muted, word-wrapped text used for section titles and footers; the placeholder-text
// palette role gives the secondary colour.
QLabel* secondaryLabel(const QString& text, int pointSize, QWidget* parent, QFont::Weight weight = QFont::Normal)
{
    auto* label = new QLabel(text, parent);
    label->setFont(GatewayFonts::system(pointSize, weight));
    label->setForegroundRole(QPalette::PlaceholderText);
    label->setWordWrap(true);
    return label;
}

} // namespace

BugReportView::BugReportView(std::unique_ptr<GatewayBugReportViewModel> model, std::function<void()> onClose,
                             FileChooser chooseFiles, QWidget* parent)
    : QWidget(parent), m_model(std::move(model)), m_onClose(std::move(onClose)), m_chooseFiles(std::move(chooseFiles))
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(sheetPadding, sheetPadding, sheetPadding, sheetPadding);
    column->setSpacing(8);

    // The heading uses the class's own title constant, the same text the window is known by.
    auto* heading = new QLabel(title, this);
    heading->setFont(GatewayFonts::system(18, QFont::DemiBold));
    column->addWidget(heading);

    column->addWidget(secondaryLabel(issueDetailsTitle, 11, this, QFont::DemiBold));
    m_reproducible = new QCheckBox(reproducibleTitle, this);
    m_duringImport = new QCheckBox(duringImportTitle, this);
    m_duringOpening = new QCheckBox(duringOpeningTitle, this);
    for (QCheckBox* toggle : {m_reproducible, m_duringImport, m_duringOpening})
        column->addWidget(toggle);

    // The whole attachments block sits in one widget so refresh() can hide or show it with a
    // single call, following needsAttachments().
    m_attachmentsSection = new QWidget(this);
    auto* attachments = new QVBoxLayout(m_attachmentsSection);
    attachments->setContentsMargins(0, 6, 0, 0);
    attachments->setSpacing(6);
    attachments->addWidget(secondaryLabel(attachmentsTitle, 11, m_attachmentsSection, QFont::DemiBold));
    m_attachmentRows = new QVBoxLayout;
    m_attachmentRows->setSpacing(4);
    attachments->addLayout(m_attachmentRows);
    auto* attach = new QPushButton(attachFilesTitle, m_attachmentsSection);
    attach->setAutoDefault(false);
    auto* attachRow = new QHBoxLayout;
    attachRow->addWidget(attach);
    attachRow->addStretch();
    attachments->addLayout(attachRow);
    attachments->addWidget(secondaryLabel(attachmentsFooter, 11, m_attachmentsSection));
    column->addWidget(m_attachmentsSection);

    column->addSpacing(6);
    column->addWidget(secondaryLabel(descriptionTitle, 11, this, QFont::DemiBold));
    m_description = new QPlainTextEdit(this);
    m_description->setMinimumHeight(descriptionMinimumHeight);
    // Stretch factor 1 gives the description all the spare height when the form grows; the other
    // rows keep their natural size.
    column->addWidget(m_description, 1);
    column->addWidget(secondaryLabel(descriptionFooter, 11, this));

    // The spinner, progress text and Cancel share one row, which refresh() shows only while the
    // model is sending.
    m_sendingRow = new QWidget(this);
    auto* sending = new QHBoxLayout(m_sendingRow);
    sending->setContentsMargins(0, 0, 0, 0);
    sending->setSpacing(10);
    sending->addWidget(new ActivityIndicator(16, m_sendingRow));
    m_sendingText = secondaryLabel(QString(), 12, m_sendingRow);
    sending->addWidget(m_sendingText, 1);
    m_cancelSending = new QPushButton(cancelSendingTitle, m_sendingRow);
    m_cancelSending->setAutoDefault(false);
    sending->addWidget(m_cancelSending);
    column->addWidget(m_sendingRow);

    auto* buttons = new QHBoxLayout;
    m_close = new QPushButton(closeTitle, this);
    m_close->setAutoDefault(false);
    m_submit = new QPushButton(submitTitle, this);
    // Submit is the default button, so Return sends the report; the other buttons turn off
    // auto-default so taking focus does not move that role to them.
    m_submit->setDefault(true);
    buttons->addStretch();
    buttons->addWidget(m_close);
    buttons->addWidget(m_submit);
    column->addLayout(buttons);

    // The model is the context object of these connections, so they end when the model is
    // destroyed.
    GatewayBugReportViewModel* bound = m_model.get();
    connect(m_reproducible, &QCheckBox::toggled, bound, &GatewayBugReportViewModel::setReproducible);
    connect(m_duringImport, &QCheckBox::toggled, bound, &GatewayBugReportViewModel::setHappenedDuringImport);
    connect(m_duringOpening, &QCheckBox::toggled, bound, &GatewayBugReportViewModel::setHappenedDuringOpening);
    // Every keystroke pushes the whole text into the model, and the model's changed signal then
    // runs refresh(), which sees equal text and leaves the editor alone.
    connect(m_description, &QPlainTextEdit::textChanged, bound,
            [this] { m_model->setDescriptionText(m_description->toPlainText()); });
    connect(attach, &QPushButton::clicked, this, [this] {
        // An empty chooser leaves the button with no effect; a cancelled chooser returns no paths,
        // and addAttachments then emits nothing.
        if (m_chooseFiles)
            m_model->addAttachments(m_chooseFiles(*this));
    });
    connect(m_close, &QPushButton::clicked, this, [this] {
        if (m_onClose)
            m_onClose();
    });
    connect(m_cancelSending, &QPushButton::clicked, bound, &GatewayBugReportViewModel::cancelSending);
    connect(m_submit, &QPushButton::clicked, this, [this] {
        QCoro::Task<> sent = m_model->send();   // goes on when dropped here, and after the form is closed
    });
    // From here on, every model change is redrawn by refresh().
    connect(bound, &GatewayBugReportViewModel::changed, this, &BugReportView::refresh);
    // Rebuilding first puts in the "No files attached" row and records the list that is shown;
    // refresh() then sees no difference and leaves the rows alone.
    rebuildAttachmentRows();
    refresh();
}

// Returns a chooser that runs a modal file dialog over the given widget and gives back the
// selected paths, or an empty list when the dialog is not accepted.
BugReportView::FileChooser BugReportView::openPanel()
{
    return [](QWidget& over) {
        QFileDialog panel(&over, chooseFilesTitle);
        panel.setFileMode(QFileDialog::ExistingFiles);
        if (panel.exec() != QDialog::Accepted)
            return QStringList();
        return panel.selectedFiles();
    };
}

// Copies the model's state onto the widgets; it runs once at construction and again on every
// changed signal.
void BugReportView::refresh()
{
    const GatewayBugReportViewModel& model = *m_model;
    const std::pair<QCheckBox*, bool> toggles[] = {
        {m_reproducible, model.isReproducible()},
        {m_duringImport, model.happenedDuringImport()},
        {m_duringOpening, model.happenedDuringOpening()},
    };
    for (const auto& [toggle, on] : toggles) {
        // A box is set only when it differs; the toggled signal that setChecked then fires carries
        // back a value the model already holds, so setSwitch emits nothing and the loop stops.
        if (toggle->isChecked() != on)
            toggle->setChecked(on);
    }
    // setPlainText would reset the cursor, so it runs only when the model's text really differs,
    // for example after the model changes the text itself, and never on the echo of the user's own
    // typing.
    if (m_description->toPlainText() != model.descriptionText())
        m_description->setPlainText(model.descriptionText());
    m_attachmentsSection->setVisible(model.needsAttachments());
    // refresh() runs on every keystroke, so the rows are rebuilt only when the model's list no
    // longer matches the snapshot taken at the last rebuild.
    if (m_shownAttachments != model.attachments())
        rebuildAttachmentRows();
    m_sendingRow->setVisible(model.isSending());
    // Before the first progress report the model's text can be empty, and then the generic sending
    // text is shown.
    m_sendingText->setText(model.progressText().isEmpty() ? GatewayBugReportViewModel::sendingText
                                                          : model.progressText());
    m_cancelSending->setEnabled(model.canCancelSending());
    m_close->setEnabled(!model.isSending());
    m_submit->setEnabled(model.canSend());
    // The outcome stays set in the model until the alert is finished, so without the flag each
    // further refresh() would open another box.
    if ((model.didSendSuccessfully() || model.errorMessage()) && !m_isAlertUp)
        showOutcomeAlert();
}

void BugReportView::rebuildAttachmentRows()
{
    // Later, not now: the row's own Remove button may be the one being clicked.
    while (QLayoutItem* item = m_attachmentRows->takeAt(0)) {
        if (QWidget* row = item->widget()) {
            // Hiding takes the row off screen at once, even though deletion waits for the event
            // loop.
            row->hide();
            row->deleteLater();
        }
        // This deletes only the layout item that wrapped the row, not the row widget itself.
        delete item;
    }
    // This snapshot is what refresh() compares with the model's list.
    m_shownAttachments = m_model->attachments();
    if (m_shownAttachments.isEmpty()) {
        QLabel* none = secondaryLabel(noFilesText, 12, m_attachmentsSection);
        m_attachmentRows->addWidget(none);
        none->show();   // at once: a layout shows a new child only later
        return;
    }
    for (const QString& path : m_shownAttachments) {
        auto* row = new QWidget(m_attachmentsSection);
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        auto* name = new QLabel(QFileInfo(path).fileName(), row);
        name->setTextFormat(Qt::PlainText);   // a file's name, shown as it is
        line->addWidget(name);
        line->addStretch();
        auto* remove = new QPushButton(removeTitle, row);
        remove->setAutoDefault(false);
        // The path is captured by value, so the button still removes its own file after other rows
        // are added or removed.
        connect(remove, &QPushButton::clicked, this, [this, path] { m_model->removeAttachment(path); });
        line->addWidget(remove);
        m_attachmentRows->addWidget(row);
        row->show();
    }
}

// Opens the outcome alert for the send that just ended and clears the outcome again once the user
// dismisses it.
void BugReportView::showOutcomeAlert()
{
    m_isAlertUp = true;
    // sent is read once and captured, so the finished handler acts on the outcome that was shown
    // even if the model changes meanwhile.
    const bool sent = m_model->didSendSuccessfully();
    // The failure text falls back to "Unknown error." when the model reports no error message.
    const GatewayAlert alert{sent ? sentTitle : failedTitle,
                             sent ? sentMessage : m_model->errorMessage().value_or(unknownErrorText),
                             {okTitle},
                             sent ? QMessageBox::Information : QMessageBox::Warning};
    // Ownership leaves the unique_ptr here; from this point Qt parenting and WA_DeleteOnClose
    // decide when the box is deleted.
    QMessageBox* box = GatewayAlerts::messageBox(alert).release();
    box->setParent(this, box->windowFlags());   // owned by the form from here
    // Window modality blocks only this form's window, not the rest of the application.
    box->setWindowModality(Qt::WindowModal);
    box->setAttribute(Qt::WA_DeleteOnClose);
    connect(box, &QMessageBox::finished, this, [this, sent] {
        // The flag is cleared before the dismiss call, so the refresh() that the dismissal
        // triggers runs with the outcome already reset and opens no second box.
        m_isAlertUp = false;
        if (!sent) {
            m_model->dismissFailure();
            return;
        }
        m_model->dismissSuccess();
        if (m_onClose)
            m_onClose();
    });
    // open() returns at once instead of running a nested event loop as exec() would, and the
    // result arrives through finished.
    box->open();
}
