#pragma once

#include <QColor>
#include <QFont>
#include <QString>

class QLabel;
class QWidget;

// A plain-text label in a font and a fixed colour, as the dashboard's cards write their texts.
QLabel* dashboardLabel(const QString& text, const QFont& font, const QColor& color, QWidget* parent);

// A symbol in one colour as a fixed-size label, sharp at the parent's pixel ratio.
QLabel* dashboardSymbol(const QString& name, const QColor& color, int size, QWidget* parent);
