/*
 * Makes a label plain text in the given font, setting only the WindowText colour of its own
 * palette.
 */
#include "BrivelGateway/WindowKit/CardText.h"

#include <QLabel>

namespace CardText {

void style(QLabel& label, const QFont& font, const QColor& color)
{
    label.setTextFormat(Qt::PlainText);
    label.setFont(font);
    QPalette palette = label.palette();
    palette.setColor(QPalette::WindowText, color);
    label.setPalette(palette);
}

} // namespace CardText
