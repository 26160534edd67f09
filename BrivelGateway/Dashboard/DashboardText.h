#pragma once

#include <QColor>
#include <QFont>
#include <QString>

class QLabel;
class QWidget;

// The system font at a pixel size and weight, as the dashboard's views write their texts.
QFont dashboardFont(int pixelSize, QFont::Weight weight = QFont::Normal);

// A plain-text label in that font and a fixed colour.
QLabel* dashboardLabel(const QString& text, const QFont& font, const QColor& color, QWidget* parent);
