#pragma once

#include <QColor>
#include <QFont>
#include <QPalette>
#include <QString>

class QLabel;
class QWidget;

// The one way a window makes a text label: always plain text (never rich: names, server messages
// and terms come from outside), in a font and either a fixed colour or a colour of the palette the
// label inherits (QPalette::PlaceholderText for secondary text).
QLabel* dashboardLabel(const QString& text, const QFont& font, const QColor& color, QWidget* parent);
QLabel* dashboardLabel(const QString& text, const QFont& font, QPalette::ColorRole role, QWidget* parent);

// A symbol in one colour as a fixed-size label, sharp at the parent's pixel ratio.
QLabel* dashboardSymbol(const QString& name, const QColor& color, int size, QWidget* parent);
