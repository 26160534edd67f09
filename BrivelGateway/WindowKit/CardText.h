#pragma once

#include <QColor>
#include <QFont>

class QLabel;

// The text of the listener and cloud status cards: always plain (never rich), in one font and colour.
namespace CardText {

void style(QLabel& label, const QFont& font, const QColor& color);

} // namespace CardText
