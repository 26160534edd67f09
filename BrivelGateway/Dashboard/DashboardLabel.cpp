/*
 * Creates a label belonging to parent and styles it through CardText.
 */
#include "BrivelGateway/Dashboard/DashboardLabel.h"

#include "BrivelGateway/Dashboard/CardText.h"

#include <QLabel>

QLabel* dashboardLabel(const QString& text, const QFont& font, const QColor& color, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    CardText::style(*label, font, color);
    return label;
}
