/*
 * Lays out a row of a magnifying-glass symbol, a frameless line edit that takes the spare width,
 * and a clear button, and paints the rounded box behind them itself. The widget only relays the
 * edit's textEdited and the button's clicked as its own signals and never clears the text itself.
 * The owning screen must call showText with its model's text to change what is shown and to hide
 * or reveal the clear button.
 */
#include "BrivelGateway/WindowKit/BrowserSearchField.h"

#include "BrivelGateway/WindowKit/DashboardLabel.h"
#include "BrivelGateway/WindowKit/GatewayColors.h"
#include "BrivelGateway/WindowKit/GatewayFonts.h"
#include "BrivelGateway/WindowKit/GatewaySymbols.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>

BrowserSearchField::BrowserSearchField(const QString& placeholder, QWidget* parent)
    : QWidget(parent), m_edit(new QLineEdit(this)), m_clear(new QToolButton(this))
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(10, 8, 10, 8);
    row->setSpacing(8);
    row->addWidget(dashboardSymbol(GatewaySymbols::magnifyingglass, GatewayColors::white(0.58), 12, this));
    m_edit->setPlaceholderText(placeholder);
    m_edit->setFrame(false);
    m_edit->setFont(GatewayFonts::system(13, QFont::Medium));
    // A transparent base lets the painted box show through the edit; the text colour is set for
    // the dark panel.
    QPalette palette = m_edit->palette();
    palette.setColor(QPalette::Base, Qt::transparent);
    palette.setColor(QPalette::Text, GatewayColors::white(0.94));
    m_edit->setPalette(palette);
    row->addWidget(m_edit, 1);
    m_clear->setAutoRaise(true);
    m_clear->setIcon(GatewaySymbols::icon(GatewaySymbols::xmarkCircleFill, GatewayColors::white(0.55), 12));
    m_clear->setCursor(Qt::PointingHandCursor);
    m_clear->setToolTip(QStringLiteral("Clear"));
    row->addWidget(m_clear);
    // textEdited fires only for the user's typing, not for setText, so showText writing the
    // model's text back does not emit it again.
    connect(m_edit, &QLineEdit::textEdited, this, &BrowserSearchField::textEdited);
    connect(m_clear, &QToolButton::clicked, this, &BrowserSearchField::clearRequested);
}

void BrowserSearchField::showText(const QString& text)
{
    if (m_edit->text() != text)
        m_edit->setText(text);
    m_clear->setVisible(!text.isEmpty());
}

void BrowserSearchField::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    // The half-point inset keeps the one-point outline wholly inside the widget.
    shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    painter.fillPath(shape, GatewayColors::white(0.06));
    painter.setPen(QPen(GatewayColors::white(0.12), 1));
    painter.drawPath(shape);
}
