/*
 * Builds the listener preferences pane and keeps it in step with a ListenerSettingsPaneModel. User
 * edits and toggles go straight to the model's setters, and the buttons call its actions. The
 * model's changed signal drives refresh(), which copies every model value back into the widgets.
 * Each show calls the model's appeared(), so the stored values load on the first show and later
 * shows keep unsaved edits. The default constructor uses the shared services and a folder chooser
 * that opens a QFileDialog over this pane.
 */
#include "BrivelGateway/Preferences/ListenerSettingsPane.h"

#include "BrivelGateway/WindowKit/GatewayColors.h"
#include "BrivelGateway/WindowKit/GatewayFonts.h"
#include "BrivelGateway/App/Store.h"
#include "BrivelGateway/WindowKit/ToggleSwitch.h"
#include "BrivelGateway/Events/NotificationCenter.h"
#include "BrivelGateway/Preferences/SettingsFormSection.h"
#include "BrivelGateway/Preferences/SettingsPaneContainer.h"
#include "BrivelGateway/Settings/Settings.h"

#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Width of every line edit made by field().
constexpr int fieldWidth = 220;
// Width of the folder label; refresh() also uses it to work out how much path text fits.
constexpr int folderWidth = 330;

// Makes a line edit of the shared fixed width, parented to the given widget.
QLineEdit* field(QWidget* parent)
{
    auto* edit = new QLineEdit(parent);
    edit->setFixedWidth(fieldWidth);
    return edit;
}

} // namespace

// The lambda captures this but only runs when the model asks for a folder, which happens after
// construction, so the dialog gets a fully built pane as its parent.
ListenerSettingsPane::ListenerSettingsPane(QWidget* parent)
    : ListenerSettingsPane(Store::shared(), Settings::shared(), NotificationCenter::shared(),
                           [this](const std::optional<QString>& startAt) { return chooseFolder(this, startAt); },
                           parent)
{
}

// m_model is declared first, so it is built before any widget that the connections below wire to
// it.
ListenerSettingsPane::ListenerSettingsPane(Store& store, Settings& settings, NotificationCenter& notifications,
                                           ListenerSettingsPaneModel::FolderChooser chooseFolder, QWidget* parent)
    : QWidget(parent), m_model(store, settings, notifications, std::move(chooseFolder))
{
    // Every section is parented to body, and body is later handed to the SettingsPaneContainer,
    // which reparents it.
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);

    auto* status = new SettingsFormSection(QStringLiteral("Status"), body);
    m_status = new QLabel(body);
    // Plain text keeps any markup-like characters in the status string from being read as rich
    // text.
    m_status->setTextFormat(Qt::PlainText);
    m_status->setForegroundRole(QPalette::PlaceholderText);
    status->addRow(QStringLiteral("Listener"), m_status);
    m_enabled = new ToggleSwitch(GatewayColors::blue(), body);
    status->addRow(QStringLiteral("Enable Listener"), m_enabled);
    column->addWidget(status, 0, Qt::AlignHCenter);

    auto* connection = new SettingsFormSection(QStringLiteral("Connection"), body);
    m_aeTitle = field(body);
    connection->addRow(QStringLiteral("AE Title"), m_aeTitle);
    m_port = field(body);
    connection->addRow(QStringLiteral("Port"), m_port);
    m_timeout = field(body);
    connection->addRow(QStringLiteral("Timeout (seconds)"), m_timeout);
    m_bonjour = new ToggleSwitch(GatewayColors::blue(), body);
    connection->addRow(QStringLiteral("Advertise With Bonjour"), m_bonjour);
    column->addWidget(connection, 0, Qt::AlignHCenter);

    auto* storage = new SettingsFormSection(QStringLiteral("Storage"), body);
    m_folder = new QLabel(body);
    m_folder->setTextFormat(Qt::PlainText);
    m_folder->setWordWrap(true);
    m_folder->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_folder->setFont(GatewayFonts::system(12));
    m_folder->setForegroundRole(QPalette::PlaceholderText);
    // Caps the label at two lines of its own font, so a long path cannot push the rows below it
    // down.
    m_folder->setMaximumHeight(2 * QFontMetrics(m_folder->font()).lineSpacing());
    m_folder->setFixedWidth(folderWidth);
    storage->addRow(QStringLiteral("Destination Folder"), m_folder);
    auto* folderButtons = new QWidget(body);
    auto* folderRow = new QHBoxLayout(folderButtons);
    folderRow->setContentsMargins(0, 0, 0, 0);
    auto* choose = new QPushButton(QStringLiteral("Choose\u2026"), folderButtons);
    auto* resetFolder = new QPushButton(QStringLiteral("Reset to Default"), folderButtons);
    folderRow->addWidget(choose);
    folderRow->addWidget(resetFolder);
    folderRow->addStretch();
    // The button row spans the card instead of sitting as a labelled row.
    storage->addWidget(folderButtons);
    column->addWidget(storage, 0, Qt::AlignHCenter);

    // The error line is red and shown only while the model has a message, as refresh() decides.
    m_error = new QLabel(body);
    m_error->setTextFormat(Qt::PlainText);
    m_error->setWordWrap(true);
    m_error->setFont(GatewayFonts::system(12));
    QPalette errorPalette = m_error->palette();
    errorPalette.setColor(QPalette::WindowText, GatewayColors::red());
    m_error->setPalette(errorPalette);
    column->addWidget(m_error);

    auto* actions = new QHBoxLayout;
    actions->setSpacing(12);
    auto* reload = new QPushButton(QStringLiteral("Reload"), body);
    auto* save = new QPushButton(QStringLiteral("Save Changes"), body);
    // Save is the default button, so Return in a field triggers it.
    save->setDefault(true);
    actions->addWidget(reload);
    actions->addWidget(save);
    actions->addStretch();
    column->addLayout(actions);

    auto* container = new SettingsPaneContainer(ListenerSettingsPaneModel::title, ListenerSettingsPaneModel::subtitle,
                                                body, this);
    auto* frame = new QVBoxLayout(this);
    frame->setContentsMargins(0, 0, 0, 0);
    frame->addWidget(container);

    // textEdited fires only for user typing, not for setText, so refresh() writing a field does
    // not feed back into the model.
    connect(m_aeTitle, &QLineEdit::textEdited, &m_model, &ListenerSettingsPaneModel::setAETitle);
    connect(m_port, &QLineEdit::textEdited, &m_model, &ListenerSettingsPaneModel::setPortText);
    connect(m_timeout, &QLineEdit::textEdited, &m_model, &ListenerSettingsPaneModel::setTimeoutText);
    // If setChecked in refresh() emits toggled, the setter sees an equal value, and assign()
    // returns without a second changed signal.
    connect(m_enabled, &ToggleSwitch::toggled, &m_model, &ListenerSettingsPaneModel::setEnabled);
    connect(m_bonjour, &ToggleSwitch::toggled, &m_model, &ListenerSettingsPaneModel::setAdvertiseWithBonjour);
    connect(choose, &QPushButton::clicked, &m_model, &ListenerSettingsPaneModel::chooseDestinationFolder);
    connect(resetFolder, &QPushButton::clicked, &m_model, &ListenerSettingsPaneModel::resetDestinationFolder);
    connect(reload, &QPushButton::clicked, &m_model, &ListenerSettingsPaneModel::reload);
    connect(save, &QPushButton::clicked, &m_model, &ListenerSettingsPaneModel::save);
    connect(&m_model, &ListenerSettingsPaneModel::changed, this, &ListenerSettingsPane::refresh);
    // Fills the widgets from the model before anything is loaded: empty fields and both switches
    // on.
    refresh();
}

// Runs modally; returns the first selected directory, or none when the user cancels or nothing is
// selected.
std::optional<QString> ListenerSettingsPane::chooseFolder(QWidget* parent, const std::optional<QString>& startAt)
{
    // With no start folder the dialog gets an empty directory and picks its own.
    QFileDialog panel(parent, ListenerSettingsPaneModel::folderPanelTitle, startAt.value_or(QString()));
    panel.setFileMode(QFileDialog::Directory);
    panel.setOption(QFileDialog::ShowDirsOnly);
    panel.setLabelText(QFileDialog::Accept, ListenerSettingsPaneModel::folderPanelPrompt);
    if (panel.exec() != QDialog::Accepted || panel.selectedFiles().isEmpty())
        return std::nullopt;
    return panel.selectedFiles().constFirst();
}

// Runs on every show, but the model loads only on the first.
void ListenerSettingsPane::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    m_model.appeared();
}

void ListenerSettingsPane::refresh()
{
    // Skipping equal text keeps QLineEdit's cursor and undo history intact while the user types,
    // since setText would reset them.
    const auto show = [](QLineEdit* edit, const QString& text) {
        if (edit->text() != text)
            edit->setText(text);
    };
    show(m_aeTitle, m_model.aeTitle());
    show(m_port, m_model.portText());
    show(m_timeout, m_model.timeoutText());
    m_enabled->setChecked(m_model.isEnabled());
    m_bonjour->setChecked(m_model.advertiseWithBonjour());
    m_status->setText(m_model.statusText());
    // At most two lines: a longer path gives up its middle.
    const QFontMetrics metrics(m_folder->font());
    // The elide budget is 2 × 330 − 40 = 620 px, about two wrapped lines with some room left for
    // line breaks, so a long path loses its middle instead of being cut at its end.
    m_folder->setText(metrics.elidedText(m_model.destinationFolderText(), Qt::ElideMiddle, 2 * folderWidth - 40));
    // The tooltip always holds the full path, elided or not.
    m_folder->setToolTip(m_model.destinationFolderText());
    m_error->setText(m_model.errorMessageText());
    // An empty message hides the label, so it takes no space in the column.
    m_error->setVisible(!m_model.errorMessageText().isEmpty());
}
