/*
 * Makes text labels and symbol labels, owned by the given parent. The colour overload styles
 * through CardText. The role overload sets plain text and the font itself and draws in a palette
 * role, so it follows palette changes from its ancestors.
 */
#include "BrivelGateway/WindowKit/DashboardLabel.h"

#include "BrivelGateway/WindowKit/GatewaySymbols.h"
#include "BrivelGateway/WindowKit/CardText.h"

#include <QLabel>

QLabel* dashboardLabel(const QString& text, const QFont& font, const QColor& color, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    CardText::style(*label, font, color);
    return label;
}

QLabel* dashboardLabel(const QString& text, const QFont& font, QPalette::ColorRole role, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    label->setForegroundRole(role);
    return label;
}

QLabel* dashboardSymbol(const QString& name, const QColor& color, int size, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setFixedSize(size, size);
    // The parent must not be null here, since its pixel ratio sizes the pixmap.
    label->setPixmap(GatewaySymbols::pixmap(name, color, size, parent->devicePixelRatioF()));
    return label;
}
