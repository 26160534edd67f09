/*
 * Builds a label-and-value row in which the value takes all remaining width, is elided in the
 * middle when too long and is recoloured on each setValue.
 */
#include "BrivelGateway/Dashboard/CardValueRow.h"

#include "BrivelGateway/WindowKit/GatewayColors.h"
#include "BrivelGateway/WindowKit/GatewayFonts.h"
#include "BrivelGateway/WindowKit/CardText.h"
#include "BrivelGateway/WindowKit/FittingLabel.h"

#include <QHBoxLayout>

CardValueRow::CardValueRow(const QString& label, QWidget* parent)
    : QWidget(parent), m_label(new QLabel(label, this)), m_value(new FittingLabel({}, this))
{
    CardText::style(*m_label, GatewayFonts::system(15, QFont::DemiBold), GatewayColors::white(0.88));
    m_value->setFont(GatewayFonts::system(19, QFont::Bold));
    m_value->setElideMode(Qt::ElideMiddle);
    m_value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);   // the least space between label and value
    layout->addWidget(m_label, 0, Qt::AlignVCenter);
    layout->addWidget(m_value, 1);   // takes the rest, its text at the trailing edge
}

void CardValueRow::setValue(const QString& value, const QColor& color)
{
    // The value's current font is passed back so it keeps its 19 bold, and the given colour is
    // applied at 95 % opacity.
    CardText::style(*m_value, m_value->font(), GatewayColors::withOpacity(color, 0.95));
    m_value->setText(value);
}
