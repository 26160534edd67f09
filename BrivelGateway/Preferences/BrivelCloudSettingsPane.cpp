/*
 * Builds the cloud settings form as widgets: three sections of switches and pickers, then a
 * subscription note with a link to the store page, all inside the shared pane container. Edits
 * flow from the widgets straight into the model through signal connections. The model's changed
 * signal runs refresh(), which pulls every value back into the widgets and shows or hides the two
 * dependent rows. The constructor ends with one refresh() call, so the widgets start from the
 * stored values.
 */
#include "BrivelGateway/Preferences/BrivelCloudSettingsPane.h"
#include "BrivelGateway/App/BrivelMDStoreLink.h"

#include "BrivelGateway/WindowKit/GatewayColors.h"
#include "BrivelGateway/WindowKit/GatewayFonts.h"
#include "BrivelGateway/WindowKit/GatewaySymbols.h"
#include "BrivelGateway/WindowKit/ToggleSwitch.h"
#include "BrivelGateway/Preferences/SettingsFormSection.h"
#include "BrivelGateway/Preferences/SettingsPaneContainer.h"
#include "BrivelGateway/Settings/Settings.h"

#include <QComboBox>
#include <QDesktopServices>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

using Model = BrivelCloudSettingsPaneModel;

// Each item shows its number and carries the same number as item data, so selection works by
// value, not by row. Example: with 2, 4, 6, 8, 10, the value 6 sits at index 2.
QComboBox* picker(const QList<qint64>& choices, QWidget* parent)
{
    auto* box = new QComboBox(parent);
    for (const qint64 choice : choices)
        box->addItem(QString::number(choice), choice);
    return box;
}

// A choice of the list shows as selected; any other stored value shows none.
void select(QComboBox* box, qint64 value)
{
    // findData gives -1 for a value outside the list, and setCurrentIndex(-1) leaves the box
    // blank. Example: a stored limit of 5 shows no choice.
    const int index = box->findData(value);
    if (box->currentIndex() != index)
        box->setCurrentIndex(index);
}

// The palette is taken by value and both text roles are set, so the same helper colours a label
// and a button.
QPalette withText(QPalette palette, const QColor& color)
{
    palette.setColor(QPalette::WindowText, color);
    palette.setColor(QPalette::ButtonText, color);
    return palette;
}

// The rounded box behind the subscription note: a yellow wash fading to white, outlined in yellow.
class SubscriptionBox : public QWidget {
public:
    explicit SubscriptionBox(QWidget* parent) : QWidget(parent) {}

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // A half-pixel inset puts the 1-pixel outline on pixel centres, so the widget's edges
        // don't clip it.
        const QRectF area = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        QPainterPath shape;
        shape.addRoundedRect(area, 10, 10);
        // The wash runs diagonally, from the top-left corner to the bottom-right.
        QLinearGradient wash(area.topLeft(), area.bottomRight());
        wash.setColorAt(0, GatewayColors::withOpacity(GatewayColors::yellow(), 0.16));
        wash.setColorAt(1, GatewayColors::white(0.04));
        painter.fillPath(shape, wash);
        painter.setPen(QPen(GatewayColors::withOpacity(GatewayColors::yellow(), 0.28), 1));
        painter.drawPath(shape);
    }
};

// The "Brivel MD" badge: its text on a yellow capsule.
class Badge : public QLabel {
public:
    Badge(const QString& text, QWidget* parent) : QLabel(text, parent)
    {
        setFont(GatewayFonts::system(11, QFont::DemiBold));
        setPalette(withText(palette(), GatewayColors::withOpacity(GatewayColors::yellow(), 0.95)));
        setContentsMargins(8, 4, 8, 4);
    }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(GatewayColors::withOpacity(GatewayColors::yellow(), 0.16));
        // A radius of half the height makes both ends semicircular at any text width.
        const qreal radius = height() / 2.0;
        painter.drawRoundedRect(QRectF(rect()), radius, radius);
        // The painter is ended before QLabel draws the text, because QLabel::paintEvent opens its
        // own painter on this widget and Qt allows one active painter per device.
        painter.end();
        QLabel::paintEvent(event);
    }
};

QWidget* subscriptionBox(QWidget* parent)
{
    auto* box = new SubscriptionBox(parent);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(14, 14, 14, 14);
    column->setSpacing(12);

    auto* header = new QHBoxLayout;
    header->setSpacing(8);
    auto* symbol = new QLabel(box);
    symbol->setPixmap(GatewaySymbols::pixmap(GatewaySymbols::exclamationmarkTriangleFill,
                                             GatewayColors::withOpacity(GatewayColors::yellow(), 0.92), 14));
    header->addWidget(symbol);
    auto* title = new QLabel(Model::subscriptionTitle, box);
    title->setFont(GatewayFonts::system(15, QFont::DemiBold));
    header->addWidget(title);
    header->addStretch();
    header->addWidget(new Badge(Model::subscriptionBadge, box));
    column->addLayout(header);

    auto* note = new QLabel(Model::subscriptionText, box);
    note->setWordWrap(true);
    note->setFont(GatewayFonts::system(13));
    // The placeholder colour role gives the note a muted tone.
    note->setForegroundRole(QPalette::PlaceholderText);
    column->addWidget(note);

    auto* link = new QPushButton(BrivelMDStoreLink::title, box);
    link->setFlat(true);
    link->setCursor(Qt::PointingHandCursor);
    link->setFont(GatewayFonts::system(12, QFont::DemiBold));
    link->setPalette(withText(link->palette(), GatewayColors::withOpacity(GatewayColors::yellow(), 0.95)));
    // Border and padding are removed so the flat button reads as a left-aligned text link under
    // the note.
    link->setStyleSheet(QStringLiteral("QPushButton { border: none; padding: 0; text-align: left; }"));
    const QUrl store = BrivelMDStoreLink::url();
    // An invalid store URL disables the link, so the click handler never runs with it.
    link->setEnabled(store.isValid());
    // The URL is captured by value, and the box is the connection context, so the connection ends
    // with the box.
    QObject::connect(link, &QPushButton::clicked, box, [store] { QDesktopServices::openUrl(store); });
    column->addWidget(link, 0, Qt::AlignLeft);
    return box;
}

} // namespace

// Delegates to the other constructor with the shared settings object.
BrivelCloudSettingsPane::BrivelCloudSettingsPane(QWidget* parent) : BrivelCloudSettingsPane(Settings::shared(), parent)
{
}

BrivelCloudSettingsPane::BrivelCloudSettingsPane(Settings& settings, QWidget* parent)
    : QWidget(parent), m_model(settings)
{
    // The form is built in a separate body widget, which is then handed to the pane container
    // together with the title and subtitle.
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);

    auto* retrieval = new SettingsFormSection(Model::retrievalSection, body);
    m_parallel = new ToggleSwitch(GatewayColors::blue(), body);
    retrieval->addRow(Model::parallelTitle, m_parallel);
    auto* note = new QLabel(Model::parallelNote, body);
    note->setFont(GatewayFonts::system(10));
    note->setForegroundRole(QPalette::PlaceholderText);
    retrieval->addWidget(note);
    m_connectionLimit = picker(Model::connectionLimitChoices(), body);
    // The row widget returned by addRow is kept so refresh() can hide the picker together with its
    // title.
    m_connectionLimitRow = retrieval->addRow(Model::connectionLimitTitle, m_connectionLimit);
    // The sections are centred; the subscription box below is added without alignment.
    column->addWidget(retrieval, 0, Qt::AlignHCenter);

    auto* uploads = new SettingsFormSection(Model::uploadsSection, body);
    m_batch = new ToggleSwitch(GatewayColors::blue(), body);
    uploads->addRow(Model::batchTitle, m_batch);
    m_filesPerRequest = picker(Model::filesPerRequestChoices(), body);
    m_filesPerRequestRow = uploads->addRow(Model::filesPerRequestTitle, m_filesPerRequest);
    column->addWidget(uploads, 0, Qt::AlignHCenter);

    auto* compression = new SettingsFormSection(Model::compressionSection, body);
    m_compress = new ToggleSwitch(GatewayColors::blue(), body);
    compression->addRow(Model::compressTitle, m_compress);
    column->addWidget(compression, 0, Qt::AlignHCenter);

    column->addWidget(subscriptionBox(body));

    auto* container = new SettingsPaneContainer(Model::title, Model::subtitle, body, this);
    auto* frame = new QVBoxLayout(this);
    frame->setContentsMargins(0, 0, 0, 0);
    frame->addWidget(container);

    // The switches call the model setters directly.
    connect(m_parallel, &ToggleSwitch::toggled, &m_model, &Model::setParallelRetrieve);
    connect(m_batch, &ToggleSwitch::toggled, &m_model, &Model::setBatchEnabled);
    connect(m_compress, &ToggleSwitch::toggled, &m_model, &Model::setCompressToLS);
    // activated fires only on a user's choice, not on the setCurrentIndex calls in select(), so
    // refresh() never writes a value back. The item data gives the numeric value.
    connect(m_connectionLimit, &QComboBox::activated, this,
            [this](int index) { m_model.setWadoLimit(m_connectionLimit->itemData(index).toLongLong()); });
    connect(m_filesPerRequest, &QComboBox::activated, this,
            [this](int index) { m_model.setBatchUploadCount(m_filesPerRequest->itemData(index).toLongLong()); });
    connect(&m_model, &Model::changed, this, &BrivelCloudSettingsPane::refresh);
    // Fills the widgets once, before any change signal has arrived.
    refresh();
}

void BrivelCloudSettingsPane::refresh()
{
    m_parallel->setChecked(m_model.parallelRetrieve());
    // The connection-limit row follows the parallel switch; the files-per-request row follows the
    // batch switch.
    m_connectionLimitRow->setVisible(m_model.showsConnectionLimit());
    select(m_connectionLimit, m_model.wadoLimit());
    m_batch->setChecked(m_model.batchEnabled());
    m_filesPerRequestRow->setVisible(m_model.showsFilesPerRequest());
    select(m_filesPerRequest, m_model.batchUploadCount());
    m_compress->setChecked(m_model.compressToLS());
}
