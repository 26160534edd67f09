/*
 * Lays a spinner or a symbol, with a line of text, over the widget it covers. It is a child of
 * that widget, lets mouse events through, and follows the widget's size through an event filter.
 * An empty symbol name in showState() means loading, and isLoading() reads that back.
 */
#include "BrivelGateway/Browsers/BrowserEmptyState.h"

#include "BrivelGateway/WindowKit/ActivityIndicator.h"
#include "BrivelGateway/WindowKit/GatewayColors.h"
#include "BrivelGateway/WindowKit/GatewayFonts.h"
#include "BrivelGateway/WindowKit/GatewaySymbols.h"
#include "BrivelGateway/WindowKit/DashboardLabel.h"

#include <QEvent>
#include <QLabel>
#include <QVBoxLayout>

BrowserEmptyState::BrowserEmptyState(QWidget* covered) : QWidget(covered), m_covered(covered)
{
    auto* column = new QVBoxLayout(this);
    column->setSpacing(10);
    column->addStretch(1);
    m_spinner = new ActivityIndicator(14, this);
    column->addWidget(m_spinner, 0, Qt::AlignHCenter);
    m_symbol = new QLabel(this);
    m_symbol->setFixedSize(22, 22);
    column->addWidget(m_symbol, 0, Qt::AlignHCenter);
    m_text = dashboardLabel(QString(), GatewayFonts::system(13, QFont::Medium), GatewayColors::white(0.75), this);
    m_text->setAlignment(Qt::AlignCenter);
    m_text->setWordWrap(true);
    column->addWidget(m_text);
    column->addStretch(1);
    // Clicks and scrolls reach the covered widget underneath.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    covered->installEventFilter(this);
    // Fits now, because the filter only reacts to later resizes.
    setGeometry(covered->rect());
}

void BrowserEmptyState::showState(const QString& symbol, const QColor& symbolColor, const QString& text)
{
    m_symbolName = symbol;
    m_spinner->setVisible(symbol.isEmpty());
    m_symbol->setVisible(!symbol.isEmpty());
    if (!symbol.isEmpty())
        m_symbol->setPixmap(GatewaySymbols::pixmap(symbol, symbolColor, 22, devicePixelRatioF()));
    m_text->setText(text);
    // Fits again before showing, in case the covered widget changed size in the meantime.
    setGeometry(m_covered->rect());
    show();
}

QString BrowserEmptyState::text() const
{
    return m_text->text();
}

bool BrowserEmptyState::isLoading() const
{
    return m_symbolName.isEmpty();
}

bool BrowserEmptyState::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_covered && event->type() == QEvent::Resize)
        setGeometry(m_covered->rect());
    // The event is passed on, not consumed, so the covered widget still handles its own resize.
    return QWidget::eventFilter(watched, event);
}
