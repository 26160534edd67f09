/*
 * Builds the cloud status card's widgets and keeps them in step with its view model: a header with
 * a re-check button, a state row, an account row, a reachability row and a right-aligned action
 * button. The constructor adds the rows top to bottom and wires the re-check and action buttons to
 * the model's refresh and pressAction. It calls showState on every changed signal and once at the
 * end, so the card never shows empty values. The reachability sign and the spinner share one
 * square through a stacked layout that isChecking switches. Two wrapping labels break their own
 * lines, so an account name stops at two lines while a failure text keeps every line it needs.
 */
#include "BrivelGateway/Dashboard/StatusCard.h"

#include "BrivelGateway/WindowKit/ActivityIndicator.h"
#include "BrivelGateway/WindowKit/GatewayColors.h"
#include "BrivelGateway/WindowKit/GatewaySymbols.h"
#include "BrivelGateway/Dashboard/CardActionButton.h"
#include "BrivelGateway/WindowKit/GatewayFonts.h"
#include "BrivelGateway/WindowKit/CardText.h"
#include "BrivelGateway/Dashboard/CardValueRow.h"
#include "BrivelGateway/WindowKit/FittingLabel.h"
#include "BrivelGateway/Dashboard/StatusCardViewModel.h"
#include "BrivelGateway/Dashboard/UnifiedCardHeader.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QShowEvent>
#include <QStackedLayout>
#include <QTextLayout>
#include <QVBoxLayout>

namespace {

constexpr int signFrame = 22;   // the account and reachability signs stand in squares this wide
// The drawn sign is 4 px smaller than its square, so a centred sign leaves 2 px on each side.
constexpr int signSize = 18;

// The header's re-check button: the circling arrow on a faint rounded square.
class RefreshButton : public QAbstractButton {
public:
    explicit RefreshButton(QWidget* parent) : QAbstractButton(parent)
    {
        setCursor(Qt::PointingHandCursor);
        // 12 + 2 × 5 gives a 22 px square, the same size as the account and reachability sign
        // squares.
        setFixedSize(iconSize + 2 * padding, iconSize + 2 * padding);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // While disabled, which showState sets during a running check, the button stays in place
        // and is drawn at 40% opacity.
        if (!isEnabled())
            painter.setOpacity(0.4);
        QPainterPath square;
        square.addRoundedRect(QRectF(rect()), 7, 7);
        // The pressed button shows a brighter square, 12% white instead of 6%, which acts as its
        // only press feedback.
        painter.fillPath(square, GatewayColors::white(isDown() ? 0.12 : 0.06));
        painter.drawPixmap(padding, padding,
                           GatewaySymbols::pixmap(GatewaySymbols::arrowClockwise, GatewayColors::white(0.85), iconSize,
                                                  devicePixelRatioF()));
    }

private:
    static constexpr int iconSize = 12;
    static constexpr int padding = 5;
};

// Wrapping plain text, a word that does not fit a line broken where it must: of at most lineLimit
// lines, the last one ending in an ellipsis when the text goes on, or of as many lines as it needs.
class WrappedLabel : public QLabel {
public:
    static constexpr int noLimit = 0;

    WrappedLabel(int lineLimit, QWidget* parent) : QLabel(parent), m_lineLimit(lineLimit)
    {
        setWordWrap(true);
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    }

    // Height comes from the same line breaking that paintEvent uses, so the layout reserves
    // exactly the lines that get drawn. For example, two lines at a 16 px spacing ask for 32 px.
    int heightForWidth(int width) const override { return int(lines(width).size()) * fontMetrics().lineSpacing(); }
    // Width 0 lets the row shrink freely, and one line is the least height the label will take.
    QSize minimumSizeHint() const override { return {0, fontMetrics().lineSpacing()}; }

protected:
    // This replaces QLabel's own drawing, so the lines, the ellipsis and the left alignment all
    // come from lines() and not from QLabel.
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setFont(font());
        painter.setPen(palette().color(foregroundRole()));
        const int lineSpacing = fontMetrics().lineSpacing();
        int top = 0;
        for (const QString& line : lines(width())) {
            painter.drawText(QRect(0, top, width(), lineSpacing), Qt::AlignLeft | Qt::AlignVCenter, line);
            top += lineSpacing;
        }
    }

private:
    QStringList lines(int width) const
    {
        QTextLayout layout(text(), font());
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        QStringList made;
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(width);
            // With a limit of 2, the second line created finds one line already made and takes the
            // whole rest of the text from its start, elided to the width. With noLimit this branch
            // never runs.
            if (m_lineLimit != noLimit && made.size() == m_lineLimit - 1) {   // the last line takes the rest, shortened
                made << fontMetrics().elidedText(text().mid(line.textStart()), Qt::ElideRight, width);
                break;
            }
            // trimmed drops the space left at a word-boundary break, so a wrapped line does not
            // start or end with a blank.
            made << text().mid(line.textStart(), line.textLength()).trimmed();
        }
        // endLayout has to follow beginLayout even when the loop stops early at the line limit.
        layout.endLayout();
        return made;
    }

    const int m_lineLimit;
};

// Installs a margin-free horizontal layout on owner, so the rows built with it line up flush with
// the card's other rows.
QHBoxLayout* row(QWidget* owner, int spacing)
{
    auto* layout = new QHBoxLayout(owner);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

QLabel* signLabel(QWidget* parent)
{
    auto* sign = new QLabel(parent);
    sign->setFixedSize(signFrame, signFrame);
    sign->setAlignment(Qt::AlignCenter);
    return sign;
}

} // namespace

StatusCard::StatusCard(const DashboardServices& services, QWidget* parent)
    : CardFrame(parent), m_model(new StatusCardViewModel(services, this))
{
    // The holder shifts the refresh button 1 px down and 2 px in from the right. The 2 px matches
    // the action row's right margin, so the two buttons end on the same edge.
    auto* refreshHolder = new QWidget(this);
    auto* refreshMargins = row(refreshHolder, 0);
    refreshMargins->setContentsMargins(0, 1, 2, 0);
    m_refresh = new RefreshButton(refreshHolder);
    m_refresh->setObjectName(QStringLiteral("refresh"));
    m_refresh->setToolTip(StatusCardViewModel::refreshToolTip);
    refreshMargins->addWidget(m_refresh);
    rows()->addWidget(new UnifiedCardHeader(GatewaySymbols::cloudFill, StatusCardViewModel::title,
                                            GatewayColors::withOpacity(GatewayColors::blue(), 0.80), refreshHolder, this));

    m_state = new CardValueRow(QStringLiteral("State"), this);
    m_state->setObjectName(QStringLiteral("state"));
    rows()->addWidget(m_state);
    rows()->addWidget(makeAccountRow());
    rows()->addWidget(makeReachabilityRow());
    rows()->addWidget(CardFrame::divider(this));

    // The stretch in front of the button pushes it to the row's trailing edge.
    m_action = new CardActionButton(this);
    m_action->setObjectName(QStringLiteral("action"));
    auto* actionRow = new QHBoxLayout;
    actionRow->setContentsMargins(0, 0, 2, 0);
    actionRow->addStretch(1);
    actionRow->addWidget(m_action);
    rows()->addLayout(actionRow);

    // A click only starts a check in the model. showState then disables the button until
    // isChecking turns false again.
    connect(m_refresh, &QAbstractButton::clicked, m_model, &StatusCardViewModel::refresh);
    connect(m_action, &CardActionButton::clicked, m_model, &StatusCardViewModel::pressAction);
    connect(m_model, &StatusCardViewModel::changed, this, &StatusCard::showState);
    // One direct call fills every row before the first changed signal arrives.
    showState();
}

StatusCard::~StatusCard() = default;

QWidget* StatusCard::makeAccountRow()
{
    auto* account = new QWidget(this);
    QHBoxLayout* layout = row(account, 8);
    m_accountSymbol = signLabel(account);
    // Top alignment keeps the sign beside the first line when the name wraps onto a second one.
    layout->addWidget(m_accountSymbol, 0, Qt::AlignTop);
    // At most two lines; any further text is cut off with an ellipsis on the second line.
    m_account = new WrappedLabel(2, account);
    m_account->setObjectName(QStringLiteral("account"));
    CardText::style(*m_account, GatewayFonts::system(13), GatewayColors::white(0.90));
    layout->addWidget(m_account, 1);
    return account;
}

QWidget* StatusCard::makeReachabilityRow()
{
    auto* reachability = new QWidget(this);
    QHBoxLayout* layout = row(reachability, 10);

    auto* indicator = new QWidget(reachability);
    // The fixed square keeps the texts from moving when the stack switches between the sign and
    // the spinner.
    indicator->setFixedSize(signFrame, signFrame);
    m_indicatorStack = new QStackedLayout(indicator);
    m_indicator = signLabel(indicator);
    m_indicator->setObjectName(QStringLiteral("indicator"));
    auto* spinnerHolder = new QWidget(indicator);
    auto* centred = row(spinnerHolder, 0);
    m_spinner = new ActivityIndicator(16, spinnerHolder);
    m_spinner->setObjectName(QStringLiteral("spinner"));
    centred->addWidget(m_spinner, 0, Qt::AlignCenter);
    // The order of adding sets the pages: 0 is the sign and 1 is the spinner, as showState
    // expects.
    m_indicatorStack->addWidget(m_indicator);
    m_indicatorStack->addWidget(spinnerHolder);
    // addLayout hands the column of texts the row's stretch, so it takes the width left over
    // beside the square.
    layout->addWidget(indicator, 0, Qt::AlignVCenter);

    auto* texts = new QVBoxLayout;
    texts->setContentsMargins(0, 0, 0, 0);
    texts->setSpacing(2);
    m_statusLine = new FittingLabel({}, reachability);
    m_statusLine->setObjectName(QStringLiteral("statusLine"));
    CardText::style(*m_statusLine, GatewayFonts::system(13), GatewayColors::white(0.90));
    m_statusLine->setMinimumScaleFactor(0.85);
    // The last check, or why it failed: a failure in full, however long, never shortened.
    m_lastChecked = new WrappedLabel(WrappedLabel::noLimit, reachability);
    m_lastChecked->setObjectName(QStringLiteral("lastChecked"));
    CardText::style(*m_lastChecked, GatewayFonts::system(11), GatewayColors::white(0.65));
    texts->addWidget(m_statusLine);
    texts->addWidget(m_lastChecked);
    layout->addLayout(texts, 1);
    return reachability;
}

void StatusCard::showEvent(QShowEvent* event)
{
    CardFrame::showEvent(event);
    // Only shows that the application causes run the model's appearance; spontaneous ones, such as
    // the window system restoring a window, do not. The returned task is not awaited.
    if (!event->spontaneous())
        m_model->appear();   // catches everything itself; its polls keep running when the card hides
}

// Every value is read from the model each time, so one changed signal, from either the sign-in or
// the cloud model, redraws every row.
void StatusCard::showState()
{
    const bool checking = m_model->isChecking();
    m_refresh->setEnabled(!checking);
    m_state->setValue(m_model->stateText(), m_model->stateColor());
    m_accountSymbol->setPixmap(GatewaySymbols::pixmap(m_model->accountSymbol(), m_model->accountSymbolColor(), signSize,
                                                      devicePixelRatioF()));
    m_account->setText(m_model->accountStatusText());

    m_indicatorStack->setCurrentIndex(checking ? 1 : 0);
    // The sign is only redrawn when it will be visible; while a check runs, its page stays hidden
    // behind the spinner.
    if (!checking) {
        m_indicator->setPixmap(GatewaySymbols::pixmap(m_model->indicatorSymbol(), m_model->indicatorColor(), signSize,
                                                      devicePixelRatioF()));
    }
    m_statusLine->setText(m_model->statusLine());
    const QString lastChecked = m_model->lastCheckedText();
    m_lastChecked->setText(lastChecked);
    // With no check and no error, the text is empty and the hidden label takes no room, so the
    // status line stands alone in the row.
    m_lastChecked->setVisible(!lastChecked.isEmpty());
    m_action->setLook(m_model->actionTitle(), m_model->actionFillFrom(), m_model->actionFillTo());
}
