#pragma once

#include <QImage>
#include <QString>
#include <QStringList>
#include <QWidget>

// The contrast of every text a window shows, measured in the picture the window rendered: for each
// visible, enabled label, button, check box and empty text field's placeholder, the colour most of
// its text area has is what is behind the text, and the colour farthest from it is the text's. Whatever sets the colours (palette,
// style sheet, the desktop's style, a painted card behind) is in the picture.
namespace TextContrast {

// The contrast ratio of two colours, 1 to 21.
double ratio(QRgb first, QRgb second);

// The texts of the window below their limit (4.5:1, 3:1 for large text), one line each.
QStringList tooFaint(const QWidget& window, const QImage& picture);

// The check boxes whose box cannot be made out: the colour most of the box's edge has against the
// colour most of the ring just outside it has, below 3:1 (what a control's boundary needs).
QStringList faintBoxes(const QWidget& window, const QImage& picture);

} // namespace TextContrast
