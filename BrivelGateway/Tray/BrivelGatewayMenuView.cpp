/*
 * Builds the tray popover as one fixed-width column inside a scroll area whose scroll bars are
 * hidden, and keeps it in step with a BrivelGatewayMenuViewModel. The constructor makes each group
 * once and keeps the widgets that change as members. Buttons and menu actions call the model's
 * methods directly. On every change signal, showState reads each value from the model again and
 * sets texts, pixmaps, colours and visibility. The widget paints its own dark background, because
 * the scroll area's viewport and the content leave theirs unfilled.
 */
#include "BrivelGateway/Tray/BrivelGatewayMenuView.h"

#include "BrivelGateway/WindowKit/ActivityIndicator.h"
#include "BrivelGateway/Tray/BrivelGatewayMenuViewModel.h"
#include "BrivelGateway/WindowKit/GatewayColors.h"
#include "BrivelGateway/WindowKit/GatewayFonts.h"
#include "BrivelGateway/Tray/GatewayIconTile.h"
#include "BrivelGateway/WindowKit/GatewaySymbols.h"
#include "BrivelGateway/WindowKit/RoundedCard.h"
#include "BrivelGateway/WindowKit/ToggleSwitch.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// The side length shared by symbol labels, button icons, the sign-in spinner and the pixmaps from
// symbol, so rows line up.
constexpr int traySymbolSize = 16;

// Writes a colour for a style sheet with alpha as QColor's 0–255 integer. For example, QColor(255,
// 0, 0, 128) gives "rgba(255, 0, 0, 128)".
QString cssColor(const QColor& color)
{
    return QStringLiteral("rgba(%1, %2, %3, %4)")
        .arg(color.red())
        .arg(color.green())
        .arg(color.blue())
        .arg(color.alpha());
}

// Makes a label in one font and colour, owned by `parent`.
QLabel* label(const QString& text, const QFont& shape, const QColor& color, QWidget* parent)
{
    auto* made = new QLabel(text, parent);
    // Plain text, so a model message containing "<" is shown as typed instead of being guessed as
    // rich text.
    made->setTextFormat(Qt::PlainText);
    made->setFont(shape);
    QPalette palette = made->palette();
    palette.setColor(QPalette::WindowText, color);
    made->setPalette(palette);
    return made;
}

QLabel* traySymbolLabel(QWidget* parent)
{
    auto* made = new QLabel(parent);
    // A fixed square keeps the symbol's place in the row even while its pixmap is empty.
    made->setFixedSize(traySymbolSize, traySymbolSize);
    return made;
}

// A divider line that takes a share of the room the column does not need, its line in the middle of
// it: the column's groups spread evenly over the popover's fixed height instead of leaving a band
// empty at its bottom. When the column needs more than the height, it is one line and the column scrolls.
class TrayDivider : public QWidget {
public:
    explicit TrayDivider(QWidget* parent) : QWidget(parent)
    {
        // At least one pixel for the line; Expanding lets the column's layout give it spare
        // height.
        setMinimumHeight(1);
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    }
    // A hint of one pixel: with room to spare the layout grows dividers past it, and without room
    // each stays a single line.
    QSize sizeHint() const override { return {0, 1}; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        // The line sits at the vertical middle, so spare space splits evenly. For example, a
        // divider given 21 pixels draws at row 10, leaving 10 rows above and 10 below.
        painter.fillRect(QRect(0, height() / 2, width(), 1), GatewayColors::divider());
    }
};

// A borderless button of text in one colour, as wide as its text, its text at its leading edge.
QPushButton* plainButton(const QString& text, const QFont& shape, const QColor& color, QWidget* parent)
{
    auto* button = new QPushButton(text, parent);
    button->setFont(shape);
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    // Hover lightens the colour by 25%. The menu-indicator rule removes the arrow Qt draws on a
    // button that has a menu, such as More in the bottom row.
    button->setStyleSheet(QStringLiteral("QPushButton { color: %1; background: transparent; border: none; padding: 2px 0px;"
                                         " text-align: left; }"
                                         "QPushButton:hover { color: %2; }"
                                         "QPushButton::menu-indicator { image: none; width: 0px; }")
                              .arg(cssColor(color), cssColor(color.lighter(125))));
    return button;
}

QHBoxLayout* trayRow(QWidget* owner, int spacing)
{
    auto* layout = new QHBoxLayout(owner);
    // Zero margins, so each row's contents line up with the column's 12-pixel margins.
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

} // namespace

BrivelGatewayMenuView::BrivelGatewayMenuView(BrivelGatewayMenuViewModel& model, QWidget* parent)
    : QWidget(parent), m_model(model)
{
    setFixedWidth(fixedWidth);
    setPalette(GatewayColors::darkPanelPalette());
    setAutoFillBackground(false);

    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    // Both scroll bars stay hidden. widgetResizable sizes the content to at least the viewport's
    // height, and that spare height is what the dividers share out.
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidgetResizable(true);
    // Neither the viewport nor the content fills its background, so the colour drawn by paintEvent
    // shows through both.
    scroll->viewport()->setAutoFillBackground(false);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(scroll);

    auto* content = new QWidget(scroll);
    content->setAutoFillBackground(false);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(8);

    // Groups are added in their order from top to bottom, with a divider between each pair.
    column->addWidget(makeHeader());
    column->addWidget(new TrayDivider(content));
    column->addWidget(makeUpdateNotice());
    // Kept, like m_receivedFilesDivider, so showState can hide the divider together with the
    // notice above it and no two dividers end up next to each other.
    m_updateDivider = new TrayDivider(content);
    column->addWidget(m_updateDivider);
    column->addWidget(makeReceivedFilesNotice());
    m_receivedFilesDivider = new TrayDivider(content);
    column->addWidget(m_receivedFilesDivider);
    column->addWidget(makeAccountBlock());
    column->addWidget(new TrayDivider(content));
    column->addWidget(makeCloudRow());
    column->addWidget(new TrayDivider(content));
    // Each counter row fills the given CounterRow member with its symbol and count labels;
    // showState later sets only the counts.
    column->addWidget(
        makeCounterRow(GatewaySymbols::folderFill, GatewayColors::blue(), QStringLiteral("Received Images"), m_received));
    column->addWidget(makeCounterRow(GatewaySymbols::trayAndArrowUpFill, GatewayColors::green(),
                                     QStringLiteral("Uploaded Images"), m_uploaded));
    column->addWidget(makeCounterRow(GatewaySymbols::exclamationmarkTriangleFill, GatewayColors::red(),
                                     QStringLiteral("Upload Failures"), m_failures));
    column->addWidget(new TrayDivider(content));
    column->addWidget(makeListenerCard());
    column->addWidget(new TrayDivider(content));
    auto* dashboard = plainButton(QStringLiteral("Open Dashboard"), GatewayFonts::system(13), GatewayColors::white(0.9), content);
    connect(dashboard, &QPushButton::clicked, &m_model, &BrivelGatewayMenuViewModel::openDashboard);
    column->addWidget(dashboard, 0, Qt::AlignLeft);
    column->addWidget(new TrayDivider(content));
    m_checkForUpdates = plainButton(QStringLiteral("Check for Updates…"), GatewayFonts::system(13), GatewayColors::white(0.9), content);
    m_checkForUpdates->setIconSize(QSize(traySymbolSize, traySymbolSize));
    connect(m_checkForUpdates, &QPushButton::clicked, &m_model, &BrivelGatewayMenuViewModel::checkForUpdates);
    column->addWidget(m_checkForUpdates, 0, Qt::AlignLeft);
    column->addWidget(new TrayDivider(content));
    column->addWidget(makeBottomRow());
    // The content's layout is complete before setWidget, as QScrollArea requires for the content
    // to be visible.
    scroll->setWidget(content);

    // Connected first and then called once, so the popover shows the model's state from the start
    // and after every change.
    connect(&m_model, &BrivelGatewayMenuViewModel::changed, this, &BrivelGatewayMenuView::showState);
    showState();
}

void BrivelGatewayMenuView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // Fills the whole widget with the panel colour, behind the transparent scroll area.
    painter.fillRect(rect(), GatewayColors::darkPanel());
}

QPixmap BrivelGatewayMenuView::symbol(const QString& name, const QColor& color) const
{
    // Passes the widget's device pixel ratio, so the pixmap is made for the screen the popover is
    // on.
    return GatewaySymbols::pixmap(name, color, traySymbolSize, devicePixelRatioF());
}

QWidget* BrivelGatewayMenuView::makeHeader()
{
    auto* header = new QWidget(this);
    QHBoxLayout* layout = trayRow(header, 12);
    layout->addWidget(new GatewayIconTile(header));
    layout->addWidget(label(QStringLiteral("Brivel Gateway"), GatewayFonts::system(16, QFont::DemiBold), Qt::white, header));
    layout->addStretch(1);
    return header;
}

QWidget* BrivelGatewayMenuView::makeUpdateNotice()
{
    auto* card = new RoundedCard(10, this);
    // Fill and border are the same yellow at two opacities; the received-files card repeats this
    // in orange.
    card->setColors(GatewayColors::withOpacity(GatewayColors::yellow(), 0.17),
                    GatewayColors::withOpacity(GatewayColors::yellow(), 0.38));
    QHBoxLayout* layout = trayRow(card, 10);
    layout->setContentsMargins(10, 8, 10, 8);
    auto* sign = traySymbolLabel(card);
    sign->setPixmap(symbol(GatewaySymbols::arrowTriangle2CirclepathCircleFill, GatewayColors::yellow()));
    // AlignTop keeps the symbol beside the first line when the message wraps onto several.
    layout->addWidget(sign, 0, Qt::AlignTop);
    m_updateMessage = label({}, GatewayFonts::system(12, QFont::DemiBold), GatewayColors::white(0.92), card);
    m_updateMessage->setObjectName(QStringLiteral("updateMessage"));
    m_updateMessage->setWordWrap(true);
    m_updateMessage->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    layout->addWidget(m_updateMessage, 1);
    // Kept so showState can show or hide the whole card, not just its text.
    m_updateNotice = card;
    return card;
}

QWidget* BrivelGatewayMenuView::makeReceivedFilesNotice()
{
    auto* card = new RoundedCard(10, this);
    card->setColors(GatewayColors::withOpacity(GatewayColors::orange(), 0.17),
                    GatewayColors::withOpacity(GatewayColors::orange(), 0.38));
    QHBoxLayout* layout = trayRow(card, 10);
    layout->setContentsMargins(10, 8, 10, 8);
    auto* sign = traySymbolLabel(card);
    sign->setPixmap(symbol(GatewaySymbols::exclamationmarkTriangleFill, GatewayColors::orange()));
    layout->addWidget(sign, 0, Qt::AlignTop);
    m_receivedFilesMessage = label({}, GatewayFonts::system(12, QFont::DemiBold), GatewayColors::white(0.92), card);
    m_receivedFilesMessage->setObjectName(QStringLiteral("receivedFilesNotice"));
    m_receivedFilesMessage->setWordWrap(true);
    m_receivedFilesMessage->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    layout->addWidget(m_receivedFilesMessage, 1);
    m_receivedFilesNotice = card;
    return card;
}

QWidget* BrivelGatewayMenuView::makeAccountBlock()
{
    auto* block = new QWidget(this);
    auto* layout = new QVBoxLayout(block);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);

    auto* status = new QWidget(block);
    QHBoxLayout* statusRow = trayRow(status, 12);
    // The spinner and the symbol share the row's leading slot; showState shows exactly one of
    // them, depending on whether the form is checking.
    m_signInIndicator = new ActivityIndicator(traySymbolSize, status);
    m_signInSymbol = traySymbolLabel(status);
    statusRow->addWidget(m_signInIndicator, 0, Qt::AlignTop);
    statusRow->addWidget(m_signInSymbol, 0, Qt::AlignTop);
    m_signInStatus = label({}, GatewayFonts::system(13), GatewayColors::white(0.9), status);
    m_signInStatus->setObjectName(QStringLiteral("signInStatus"));
    m_signInStatus->setWordWrap(true);
    // Caps the status at two lines of text, so long wrapped text is clipped instead of making the
    // row taller.
    m_signInStatus->setMaximumHeight(2 * m_signInStatus->fontMetrics().lineSpacing());
    statusRow->addWidget(m_signInStatus, 1);
    layout->addWidget(status);

    auto* buttons = new QWidget(block);
    QHBoxLayout* buttonsRow = trayRow(buttons, 10);
    // The stretch pushes the button groups to the right edge.
    buttonsRow->addStretch(1);

    // Three button groups share this row. showState makes only the one matching the sign-in form
    // visible, and hidden groups take no room in the layout.
    m_checkingButtons = new QWidget(buttons);
    QHBoxLayout* checking = trayRow(m_checkingButtons, 6);
    checking->addWidget(new ActivityIndicator(12, m_checkingButtons));
    checking->addWidget(label(QStringLiteral("Checking…"), GatewayFonts::system(12, QFont::DemiBold), GatewayColors::white(0.7),
                              m_checkingButtons));
    buttonsRow->addWidget(m_checkingButtons);

    m_signedOutButtons = new QWidget(buttons);
    QHBoxLayout* signedOut = trayRow(m_signedOutButtons, 10);
    auto* signIn = plainButton(QStringLiteral("Sign in"), GatewayFonts::system(12, QFont::DemiBold), GatewayColors::white(0.9),
                               m_signedOutButtons);
    // This replaces plainButton's whole style sheet with a filled, rounded one, so the hover rule
    // no longer applies to this button.
    signIn->setStyleSheet(QStringLiteral("QPushButton { color: %1; background: %2; border: none; border-radius: 8px;"
                                         " padding: 6px 10px; }")
                              .arg(cssColor(GatewayColors::white(0.9)), cssColor(GatewayColors::white(0.06))));
    connect(signIn, &QPushButton::clicked, &m_model, &BrivelGatewayMenuViewModel::signIn);
    signedOut->addWidget(signIn);
    buttonsRow->addWidget(m_signedOutButtons);

    m_signedInButtons = new QWidget(buttons);
    QHBoxLayout* signedIn = trayRow(m_signedInButtons, 10);
    auto* manage = plainButton(QStringLiteral("Manage"), GatewayFonts::system(12, QFont::DemiBold),
                               GatewayColors::withOpacity(GatewayColors::blue(), 0.9), m_signedInButtons);
    connect(manage, &QPushButton::clicked, &m_model, &BrivelGatewayMenuViewModel::manage);
    auto* signOut = plainButton(QStringLiteral("Sign out"), GatewayFonts::system(12, QFont::DemiBold),
                                GatewayColors::withOpacity(GatewayColors::red(), 0.9), m_signedInButtons);
    connect(signOut, &QPushButton::clicked, &m_model, &BrivelGatewayMenuViewModel::signOut);
    signedIn->addWidget(manage);
    signedIn->addWidget(signOut);
    buttonsRow->addWidget(m_signedInButtons);
    layout->addWidget(buttons);
    return block;
}

QWidget* BrivelGatewayMenuView::makeCloudRow()
{
    auto* cloud = new QWidget(this);
    QHBoxLayout* layout = trayRow(cloud, 8);
    m_cloudSymbol = traySymbolLabel(cloud);
    layout->addWidget(m_cloudSymbol);
    m_cloudStatus = label({}, GatewayFonts::system(13), GatewayColors::white(0.9), cloud);
    m_cloudStatus->setObjectName(QStringLiteral("cloudStatus"));
    layout->addWidget(m_cloudStatus, 1);
    return cloud;
}

QWidget* BrivelGatewayMenuView::makeCounterRow(const QString& symbolName, const QColor& color, const QString& title,
                                               CounterRow& counter)
{
    auto* counterRow = new QWidget(this);
    QHBoxLayout* layout = trayRow(counterRow, 8);
    counter.symbol = traySymbolLabel(counterRow);
    counter.symbol->setPixmap(symbol(symbolName, color));
    layout->addWidget(counter.symbol);
    counter.count = label({}, GatewayFonts::system(14, QFont::DemiBold), color, counterRow);
    layout->addWidget(counter.count);
    layout->addWidget(label(title, GatewayFonts::system(13), GatewayColors::white(0.85), counterRow));
    layout->addStretch(1);
    return counterRow;
}

QWidget* BrivelGatewayMenuView::makeListenerCard()
{
    // Kept as a member because showState changes its colours on each update.
    m_listenerCard = new RoundedCard(10, this);
    QHBoxLayout* layout = trayRow(m_listenerCard, 10);
    layout->setContentsMargins(12, 8, 12, 8);
    m_listenerSwitch = new ToggleSwitch(GatewayColors::listenerSwitchTint(), m_listenerCard);
    m_listenerSwitch->setAccessibleName(QStringLiteral("Listener"));
    // A click asks the model to change listening; showState then sets the switch's checked state
    // from isListening on each change.
    connect(m_listenerSwitch, &ToggleSwitch::clicked, &m_model, &BrivelGatewayMenuViewModel::setListening);
    layout->addWidget(m_listenerSwitch);
    // A layout with no parent; addLayout below hands it to the card's layout, which then owns it.
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    m_listenerAction = label({}, GatewayFonts::system(13, QFont::DemiBold), Qt::white, m_listenerCard);
    m_listenerStatus = label({}, GatewayFonts::system(11), GatewayColors::white(0.88), m_listenerCard);
    m_listenerStatus->setObjectName(QStringLiteral("listenerStatus"));
    texts->addWidget(m_listenerAction);
    texts->addWidget(m_listenerStatus);
    layout->addLayout(texts, 1);
    return m_listenerCard;
}

QWidget* BrivelGatewayMenuView::makeBottomRow()
{
    auto* bottom = new QWidget(this);
    QHBoxLayout* layout = trayRow(bottom, 8);
    auto* preferences = plainButton(QStringLiteral("Preferences…"), GatewayFonts::system(13), GatewayColors::white(0.9), bottom);
    connect(preferences, &QPushButton::clicked, &m_model, &BrivelGatewayMenuViewModel::openPreferences);
    layout->addWidget(preferences);
    layout->addStretch(1);

    auto* more = plainButton(QStringLiteral("More"), GatewayFonts::system(13), GatewayColors::white(0.9), bottom);
    more->setIcon(GatewaySymbols::icon(GatewaySymbols::ellipsisCircle, GatewayColors::white(0.9), traySymbolSize));
    more->setIconSize(QSize(traySymbolSize, traySymbolSize));
    // Parented to the button, which deletes it; with setMenu, pressing More opens the menu.
    auto* menu = new QMenu(more);
    menu->addAction(QStringLiteral("Setup Wizard…"), &m_model, &BrivelGatewayMenuViewModel::openSetupWizard);
    menu->addSeparator();
    menu->addAction(QStringLiteral("Send feedback"), &m_model, &BrivelGatewayMenuViewModel::sendFeedback);
    menu->addAction(QStringLiteral("Report a bug"), &m_model, &BrivelGatewayMenuViewModel::reportBug);
    menu->addAction(QStringLiteral("About Brivel Gateway"), &m_model, &BrivelGatewayMenuViewModel::showAbout);
    menu->addSeparator();
    menu->addAction(QStringLiteral("Quit Brivel Gateway"), &m_model, &BrivelGatewayMenuViewModel::quit);
    more->setMenu(menu);
    layout->addWidget(more);
    return bottom;
}

void BrivelGatewayMenuView::showState()
{
    // One flag drives the update card, its divider and, at the end, the warning icon on Check for
    // Updates.
    const bool notice = m_model.hasUpdateNotice();
    m_updateNotice->setVisible(notice);
    m_updateDivider->setVisible(notice);
    m_updateMessage->setText(m_model.updateMessage());
    const QString receivedFiles = m_model.receivedFilesNotice();
    // An empty text means no notice, so the card and its divider hide together.
    m_receivedFilesNotice->setVisible(!receivedFiles.isEmpty());
    m_receivedFilesDivider->setVisible(!receivedFiles.isEmpty());
    m_receivedFilesMessage->setText(receivedFiles);

    using Form = BrivelGatewayMenuViewModel::SignInForm;
    const Form form = m_model.signInForm();
    // The form picks the leading item and the button group. For example, signedOut shows the
    // symbol and only the Sign in group; checking shows the spinner and "Checking…".
    m_signInIndicator->setVisible(form == Form::checking);
    m_signInSymbol->setVisible(form != Form::checking);
    // While checking, the pixmap is cleared, since the symbol label is hidden then anyway.
    m_signInSymbol->setPixmap(form == Form::checking ? QPixmap()
                                                     : symbol(m_model.signInSymbol(), m_model.signInSymbolColor()));
    m_signInStatus->setText(m_model.signInStatusText());
    m_checkingButtons->setVisible(form == Form::checking);
    m_signedOutButtons->setVisible(form == Form::signedOut);
    m_signedInButtons->setVisible(form == Form::signedIn);

    m_cloudSymbol->setPixmap(symbol(m_model.cloudSymbol(), m_model.cloudSymbolColor()));
    m_cloudStatus->setText(m_model.cloudStatusText());

    m_received.count->setText(m_model.receivedImagesText());
    m_uploaded.count->setText(m_model.uploadedImagesText());
    m_failures.count->setText(m_model.uploadFailuresText());

    const bool listening = m_model.isListening();
    m_listenerSwitch->setChecked(listening);
    // While listening, the card fills with the listener colour, otherwise with faint white; the
    // second colour is the same in both cases.
    m_listenerCard->setColors(listening ? GatewayColors::listenerRunningFill() : GatewayColors::white(0.06),
                              GatewayColors::white(0.08));
    m_listenerAction->setText(m_model.listenerActionText());
    m_listenerStatus->setText(m_model.listenerStatusText());

    // A null QIcon removes the icon, so without an update notice the button shows its text alone.
    m_checkForUpdates->setIcon(notice ? GatewaySymbols::icon(GatewaySymbols::exclamationmarkTriangleFill,
                                                             GatewayColors::yellow(), traySymbolSize)
                                      : QIcon());
}
