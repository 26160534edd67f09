/*
 * Builds one titled preferences section: a heading above a rounded card whose vertical layout gets
 * the rows. addRow() puts a label and a control on one line, and addWidget() puts a widget across
 * the card.
 */
#include "BrivelGateway/Preferences/SettingsFormSection.h"

#include "BrivelGateway/WindowKit/GatewayColors.h"
#include "BrivelGateway/WindowKit/GatewayFonts.h"
#include "BrivelGateway/WindowKit/RoundedCard.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

SettingsFormSection::SettingsFormSection(const QString& title, QWidget* parent) : QWidget(parent)
{
    // Every section has the same fixed width, so the cards line up in a column.
    setFixedWidth(maximumFormWidth);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    auto* heading = new QLabel(title, this);
    heading->setFont(GatewayFonts::system(13, QFont::DemiBold));
    column->addWidget(heading);

    auto* card = new RoundedCard(8, this);
    // The card's colours are the window text colour at 4 % and 10 % opacity, so they follow the
    // light or dark palette.
    const QColor text = palette().color(QPalette::WindowText);
    card->setColors(GatewayColors::withOpacity(text, 0.04), GatewayColors::withOpacity(text, 0.10));
    m_rows = new QVBoxLayout(card);
    m_rows->setContentsMargins(12, 10, 12, 10);
    m_rows->setSpacing(10);
    column->addWidget(card);
}

QWidget* SettingsFormSection::addRow(const QString& label, QWidget* control)
{
    auto* row = new QWidget(this);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(12);
    auto* name = new QLabel(label, row);
    name->setFont(GatewayFonts::system(13));
    line->addWidget(name);
    // The stretch pushes the control to the trailing edge.
    line->addStretch();
    // The control moves into the row, so hiding the row hides it too.
    control->setParent(row);
    line->addWidget(control);
    m_rows->addWidget(row);
    return row;
}

void SettingsFormSection::addWidget(QWidget* widget)
{
    widget->setParent(this);
    m_rows->addWidget(widget);
}
