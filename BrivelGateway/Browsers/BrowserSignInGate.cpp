/*
 * Builds a centred column of a lock symbol, the caller's text and a blue Sign in button; the
 * stretches above and below keep the content vertically centred. A click on the button is
 * forwarded as signInRequested(), and the button is kept so callers can reach it through
 * signInButton().
 */
#include "BrivelGateway/Browsers/BrowserSignInGate.h"

#include "BrivelGateway/WindowKit/GatewayColors.h"
#include "BrivelGateway/WindowKit/GatewayFonts.h"
#include "BrivelGateway/WindowKit/GatewaySymbols.h"
#include "BrivelGateway/WindowKit/DashboardLabel.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using GatewayColors::rgba;

BrowserSignInGate::BrowserSignInGate(const QString& text, QWidget* parent) : QWidget(parent)
{
    auto* column = new QVBoxLayout(this);
    column->setSpacing(12);
    column->addStretch(1);
    QLabel* lock = dashboardSymbol(GatewaySymbols::lockFill, GatewayColors::white(0.8), 24, this);
    // The object name lets the lock be found or styled by name.
    lock->setObjectName(QStringLiteral("signInGateLock"));
    column->addWidget(lock, 0, Qt::AlignHCenter);
    QLabel* line = dashboardLabel(text, GatewayFonts::system(14, QFont::DemiBold), GatewayColors::white(0.9), this);
    line->setAlignment(Qt::AlignCenter);
    column->addWidget(line);
    auto* signIn = new QPushButton(QStringLiteral("Sign in"), this);
    signIn->setCursor(Qt::PointingHandCursor);
    // The background is a diagonal gradient from 65% to 50% blue; %1 and %2 are filled in with
    // rgba() strings.
    signIn->setStyleSheet(QStringLiteral("QPushButton { color: white; font-size: 12px; font-weight: 600; padding: 8px 14px;"
                                         " border: none; border-radius: 8px; background: qlineargradient(x1:0, y1:0, x2:1,"
                                         " y2:1, stop:0 %1, stop:1 %2); }")
                              .arg(rgba(GatewayColors::withOpacity(GatewayColors::blue(), 0.65)),
                                   rgba(GatewayColors::withOpacity(GatewayColors::blue(), 0.5))));
    // Signal-to-signal connection: each click re-emits signInRequested().
    connect(signIn, &QPushButton::clicked, this, &BrowserSignInGate::signInRequested);
    column->addWidget(signIn, 0, Qt::AlignHCenter);
    column->addStretch(1);
    m_signIn = signIn;
}
