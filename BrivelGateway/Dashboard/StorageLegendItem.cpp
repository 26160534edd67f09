/*
 * Stacks a fixed title label over a value label in a zero-margin column two pixels apart. Only the
 * value label is kept in m_value, so setValue and value write and read its text, and the title
 * cannot change after construction.
 */
#include "BrivelGateway/Dashboard/StorageLegendItem.h"

#include "BrivelGateway/WindowKit/GatewayColors.h"
#include "BrivelGateway/WindowKit/GatewayFonts.h"
#include "BrivelGateway/WindowKit/DashboardLabel.h"

#include <QLabel>
#include <QVBoxLayout>

StorageLegendItem::StorageLegendItem(const QString& title, const QString& value, QWidget* parent)
    : QWidget(parent)
{
    auto* lines = new QVBoxLayout(this);
    lines->setContentsMargins(0, 0, 0, 0);
    lines->setSpacing(2);
    lines->addWidget(dashboardLabel(title, GatewayFonts::system(11, QFont::Medium), GatewayColors::white(0.78), this));
    m_value = dashboardLabel(value, GatewayFonts::system(12, QFont::DemiBold), GatewayColors::white(0.95), this);
    lines->addWidget(m_value);
}

void StorageLegendItem::setValue(const QString& value)
{
    m_value->setText(value);
}

QString StorageLegendItem::value() const
{
    return m_value->text();
}
