/*
 * Builds the wizard's shared widgets: styled labels, rounded gradient cards, titled group boxes
 * that hand back their body layout, numbered lists, and the rows for issues, preflight checks and
 * summary values. Any row with a fix action gets a Fix button that calls the given handler with
 * that action. Most widgets are made without a parent and are adopted when the caller adds them to
 * a layout. clear empties a layout so its rows can be rebuilt, deferring deletion of the widgets.
 */
#include "BrivelGateway/SetupWizard/GatewaySetupWizardParts.h"

#include "BrivelGateway/WindowKit/GatewayColors.h"
#include "BrivelGateway/WindowKit/GatewayFonts.h"
#include "BrivelGateway/WindowKit/GatewaySymbols.h"
#include "BrivelGateway/WindowKit/DashboardLabel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

using namespace GatewayColors;

namespace GatewaySetupWizardParts {

namespace {

QLabel* symbol(const QString& name, const QColor& color, int size)
{
    auto* icon = new QLabel;
    // The fixed square keeps every badge and header icon the same footprint, and scaled contents
    // fit the pixmap into it whatever its pixel size.
    icon->setFixedSize(size, size);
    icon->setPixmap(GatewaySymbols::pixmap(name, color, size, 2.0));
    icon->setScaledContents(true);
    return icon;
}

// The badge of a row: the symbol with 1 point of padding above it.
QWidget* badge(const QString& name, const QColor& color)
{
    auto* holder = new QWidget;
    auto* column = new QVBoxLayout(holder);
    column->setContentsMargins(0, 1, 0, 0);
    column->addWidget(symbol(name, withOpacity(color, 0.9), 12));
    return holder;
}

QPushButton* fixButton(const std::function<void()>& action)
{
    auto* button = new QPushButton(QStringLiteral("Fix"));
    button->setFont(GatewayFonts::system(11));
    // The button is the connection's context object, so the connection ends when the button is
    // deleted.
    QObject::connect(button, &QPushButton::clicked, button, action);
    return button;
}

QHBoxLayout* topAlignedRow(QWidget* holder, int spacing)
{
    auto* row = new QHBoxLayout(holder);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(spacing);
    // Top alignment keeps badges and buttons beside the first line when a wrapped message grows
    // taller.
    row->setAlignment(Qt::AlignTop);
    return row;
}

// A header row: an icon and a title, 8 apart.
QHBoxLayout* header(const QString& icon, const QColor& iconColor, const QString& title)
{
    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    row->addWidget(symbol(icon, iconColor, 13));
    row->addWidget(label(title, 13, QFont::DemiBold, white(0.9)));
    return row;
}

} // namespace

QLabel* label(const QString& text, int size, QFont::Weight weight, const QColor& color, bool wraps, QWidget* parent)
{
    QLabel* result = dashboardLabel(text, GatewayFonts::system(size, weight), color, parent);
    // Word wrap lets the label grow in height instead of widening its layout.
    result->setWordWrap(wraps);
    return result;
}

Card::Card(QColor fillFrom, QColor fillTo, QColor stroke, int spacing, QWidget* parent)
    : QFrame(parent), m_fillFrom(fillFrom), m_fillTo(fillTo), m_stroke(stroke), m_column(new QVBoxLayout(this))
{
    m_column->setContentsMargins(14, 14, 14, 14);
    m_column->setSpacing(spacing);
    m_column->setAlignment(Qt::AlignTop | Qt::AlignLeft);
}

Card* Card::plain(int spacing)
{
    return new Card(white(0.05), white(0.05), white(0.08), spacing);
}

Card* Card::green(int spacing)
{
    // The GatewayColors qualifier is needed because, inside Card, the plain name green refers to
    // this static member.
    return new Card(withOpacity(GatewayColors::green(), 0.16), white(0.04), withOpacity(GatewayColors::green(), 0.25),
                    spacing);
}

// Paints a diagonal gradient from top left to bottom right, a one point outline and 10 point
// corners. The half-point inset puts the one point pen on pixel centres, so the stroke is not
// clipped at the widget's edge.
void Card::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF shape = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QLinearGradient gradient(shape.topLeft(), shape.bottomRight());
    gradient.setColorAt(0, m_fillFrom);
    gradient.setColorAt(1, m_fillTo);
    painter.setBrush(gradient);
    painter.setPen(QPen(m_stroke, 1));
    painter.drawRoundedRect(shape, 10, 10);
}

// The body layout is returned through body, which must point somewhere valid. The title label is
// the box's first child widget, which lets callers look it up.
QWidget* groupBox(const QString& title, int spacing, QVBoxLayout** body)
{
    auto* box = new QWidget;
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    column->addWidget(label(title, 13, QFont::DemiBold, white(0.85)));
    auto* inner = new QVBoxLayout;
    inner->setContentsMargins(0, 4, 0, 4);
    inner->setSpacing(spacing);
    inner->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    column->addLayout(inner);
    *body = inner;
    return box;
}

QWidget* numberedList(const QStringList& lines)
{
    auto* list = new QWidget;
    auto* column = new QVBoxLayout(list);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    for (qsizetype index = 0; index < lines.size(); ++index) {
        auto* line = new QWidget;
        auto* row = topAlignedRow(line, 8);
        // Numbering starts at 1, so index 0 shows "1.".
        row->addWidget(label(QStringLiteral("%1.").arg(index + 1), 12, QFont::DemiBold, white(0.62)), 0, Qt::AlignTop);
        // Stretch 1 gives the text all the spare width, so the number column stays as narrow as
        // its label.
        row->addWidget(label(lines.at(index), 12, QFont::Normal, white(0.82), true), 1, Qt::AlignTop);
        column->addWidget(line);
    }
    return list;
}

Card* infoCard(const QString& icon, const QString& title, const QStringList& lines)
{
    Card* card = Card::plain(10);
    card->column()->addLayout(header(icon, withOpacity(blue(), 0.9), title));
    card->column()->addWidget(numberedList(lines));
    return card;
}

Card* staticIPRecommendationCard(const QStringList& lines)
{
    Card* card = Card::green(12);
    QHBoxLayout* row = header(GatewaySymbols::network, withOpacity(green(), 0.95),
                              QStringLiteral("Static IP Recommendation"));
    row->addStretch(1);
    QLabel* recommended = label(QStringLiteral("Recommended"), 11, QFont::DemiBold, green());
    recommended->setContentsMargins(8, 4, 8, 4);
    recommended->setAutoFillBackground(false);
    // The pill's colour channels come from green(), so the tint follows the palette; the style
    // sheet paints the background because auto fill is off.
    recommended->setStyleSheet(QStringLiteral("background-color: rgba(%1, %2, %3, 41); border-radius: 9px;")
                                   .arg(green().red())
                                   .arg(green().green())
                                   .arg(green().blue()));
    row->addWidget(recommended);
    card->column()->addLayout(row);
    card->column()->addWidget(numberedList(lines));
    return card;
}

QWidget* issueRow(const GatewaySetupIssue& issue, const FixHandler& fix)
{
    auto* holder = new QWidget;
    // Using the issue id as the object name lets tests or callers find a row with findChild.
    holder->setObjectName(issue.id);
    auto* row = topAlignedRow(holder, 10);
    // Any issue that is not an error gets the orange warning triangle.
    const bool isError = issue.severity == GatewaySetupIssueSeverity::error;
    row->addWidget(badge(isError ? GatewaySymbols::xmarkOctagonFill : GatewaySymbols::exclamationmarkTriangleFill,
                         isError ? red() : orange()),
                   0, Qt::AlignTop);
    row->addWidget(label(issue.message, 12, QFont::Medium, white(0.88), true), 1, Qt::AlignTop);
    if (issue.fixAction) {
        const GatewaySetupIssueFixAction action = *issue.fixAction;
        // fix and action are captured by value, so the handler outlives the issue it was built
        // from.
        row->addWidget(fixButton([fix, action] { fix(action); }), 0, Qt::AlignTop);
    }
    return holder;
}

QWidget* preflightCheckRow(const GatewaySetupPreflightCheck& check, const FixHandler& fix)
{
    auto* holder = new QWidget;
    holder->setObjectName(check.id);
    auto* row = topAlignedRow(holder, 10);
    QString icon;
    QColor color;
    // Colours match issueRow for failed and warning, and add green for passed and blue for
    // checking.
    switch (check.status) {
    case GatewaySetupPreflightCheckStatus::passed:
        icon = GatewaySymbols::checkmarkCircleFill;
        color = green();
        break;
    case GatewaySetupPreflightCheckStatus::warning:
        icon = GatewaySymbols::exclamationmarkTriangleFill;
        color = orange();
        break;
    case GatewaySetupPreflightCheckStatus::failed:
        icon = GatewaySymbols::xmarkOctagonFill;
        color = red();
        break;
    case GatewaySetupPreflightCheckStatus::checking:
        icon = GatewaySymbols::clockFill;
        color = blue();
        break;
    }
    row->addWidget(badge(icon, color), 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(label(check.title, 12, QFont::DemiBold, white(0.9)));
    texts->addWidget(label(check.detail, 12, QFont::Normal, white(0.78), true));
    row->addLayout(texts, 1);
    if (check.fixAction) {
        const GatewaySetupIssueFixAction action = *check.fixAction;
        row->addWidget(fixButton([fix, action] { fix(action); }), 0, Qt::AlignTop);
    }
    return holder;
}

QWidget* summaryValueRow(const QString& title, const QString& value)
{
    auto* holder = new QWidget;
    auto* row = topAlignedRow(holder, 10);
    QLabel* name = label(title, 12, QFont::DemiBold, white(0.68));
    // The fixed 130 width lines up the value column across all rows.
    name->setFixedWidth(130);
    row->addWidget(name, 0, Qt::AlignTop);
    QLabel* shown = label(value, 12, QFont::Normal, white(0.9), true);
    shown->setTextInteractionFlags(Qt::TextSelectableByMouse);
    row->addWidget(shown, 1, Qt::AlignTop);
    return holder;
}

void clear(QVBoxLayout& layout)
{
    // Later: the pressed Fix button of a row may be the reason for the change.
    while (QLayoutItem* item = layout.takeAt(0)) {
        // The widget is hidden at once because deleteLater keeps it alive, and visible in the
        // layout's place, until control returns to the event loop.
        if (QWidget* widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        // takeAt gives the item to the caller, so it is deleted here, while the widget it held is
        // left to deleteLater.
        delete item;
    }
}

} // namespace GatewaySetupWizardParts
