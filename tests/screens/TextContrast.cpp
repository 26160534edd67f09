/*
 * Judges text legibility from a rendered picture rather than from palettes. The check gathers the
 * window's labels, buttons and line edits and skips those that are empty, hidden, disabled or
 * fully covered by a later sibling. It then finds the area where each one draws its text and
 * scales that area by the picture's device pixel ratio. Within the area, the commonest colour
 * counts as the background and the colour farthest from it by ratio counts as the text. Check
 * boxes get a second test: the edge ring of the indicator against the ring just outside it.
 */
#include "tests/screens/TextContrast.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionFrame>

#include <cmath>

namespace TextContrast {

namespace {

// Turns an 8-bit channel into linear light along the sRGB curve: 255 gives 1.0, and 10 (0.039,
// under the knee) gives about 0.003.
double channel(int value)
{
    const double c = value / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double luminance(QRgb colour)
{
    // Weighted sum of the linear channels: white gives 1.0 and black gives 0.
    return 0.2126 * channel(qRed(colour)) + 0.7152 * channel(qGreen(colour)) + 0.0722 * channel(qBlue(colour));
}

// Large text reads at a lower contrast: 18 points, or 14 points bold.
bool isLarge(const QFont& font)
{
    // pointSizeF is negative for a font sized in pixels, so pixels are converted at 96 per inch:
    // 24 px gives 18 pt, which counts as large.
    const double points = font.pointSizeF() > 0 ? font.pointSizeF() : font.pixelSize() * 72.0 / 96.0;
    return points >= 18 || (points >= 14 && font.weight() >= QFont::Bold);
}

// Where a button draws its text: a check box's or radio button's text beside its indicator.
QRect textArea(const QWidget& widget)
{
    if (const auto* check = qobject_cast<const QCheckBox*>(&widget)) {
        QStyleOptionButton option;
        option.initFrom(check);
        option.text = check->text();
        // The contents rect excludes the indicator, so the mark itself does not count as text.
        return check->style()->subElementRect(QStyle::SE_CheckBoxContents, &option, check);
    }
    if (const auto* radio = qobject_cast<const QRadioButton*>(&widget)) {
        QStyleOptionButton option;
        option.initFrom(radio);
        option.text = radio->text();
        return radio->style()->subElementRect(QStyle::SE_RadioButtonContents, &option, radio);
    }
    if (const auto* edit = qobject_cast<const QLineEdit*>(&widget)) {
        // Where the field draws its text; a focused field's cursor stands at its first pixels, in
        // the text's own colour, so those are left out.
        QStyleOptionFrame option;
        option.initFrom(edit);
        // The frame width must be in the option for the style to place the contents inside the
        // frame.
        option.lineWidth = edit->hasFrame() ? edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, edit) : 0;
        constexpr int fieldMargin = 2;   // what a field keeps between its contents and its text
        const QRect contents = edit->style()->subElementRect(QStyle::SE_LineEditContents, &option, edit)
                                   .marginsRemoved(edit->textMargins());
        const int cursorWidth = edit->hasFocus() ? 2 : 0;
        const int textWidth = edit->fontMetrics().horizontalAdvance(edit->placeholderText());
        // Only the placeholder is ever measured, so the width is the placeholder's. For contents
        // at x 4, width 200, with focus and a placeholder 120 px wide: x = 4 + 2 + 2 = 8, and
        // width = min(120, 196) − 2 = 118.
        return QRect(contents.left() + fieldMargin + cursorWidth, contents.top(),
                     std::min(textWidth, contents.width() - 2 * fieldMargin) - cursorWidth, contents.height());
    }
    return widget.contentsRect();
}

// Most of the pixels of an area that have one colour: the colour of that area.
QRgb commonest(const QImage& picture, const QRegion& area)
{
    // Alpha is forced opaque so that equal colours count together. Pixels outside the picture are
    // skipped, and an area with none inside returns 0.
    QHash<QRgb, int> counts;
    for (const QRect& rect : area) {
        for (int y = rect.top(); y <= rect.bottom(); ++y) {
            for (int x = rect.left(); x <= rect.right(); ++x) {
                if (picture.rect().contains(x, y))
                    ++counts[picture.pixel(x, y) | 0xff000000];
            }
        }
    }
    QRgb found = 0;
    int most = 0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        if (it.value() > most) {
            most = it.value();
            found = it.key();
        }
    }
    return found;
}

// The area of the picture a rectangle of the widget covers.
QRect inPicture(const QWidget& widget, const QWidget& window, const QRect& rect, qreal scale)
{
    const QRect inWindow(widget.mapTo(&window, rect.topLeft()), rect.size());
    // At ratio 2, a 10×10 rect at (3, 4) in the window becomes 20×20 at (6, 8).
    return QRect(QPoint(qRound(inWindow.x() * scale), qRound(inWindow.y() * scale)), inWindow.size() * scale);
}

struct Measure {
    QRgb background = 0;
    QRgb text = 0;
    double contrast = 21;
};

std::optional<Measure> measure(const QImage& area)
{
    // This matches commonest but over a whole copied image. Ties for the most pixels go to
    // whichever colour the hash yields first.
    QHash<QRgb, int> counts;
    for (int y = 0; y < area.height(); ++y) {
        for (int x = 0; x < area.width(); ++x)
            ++counts[area.pixel(x, y) | 0xff000000];
    }
    if (counts.size() < 2)
        return std::nullopt;   // no text drawn here (an empty or fully clipped label)
    Measure result;
    int most = 0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        if (it.value() > most) {
            most = it.value();
            result.background = it.key();
        }
    }
    double farthest = 0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        // Antialiased edge pixels lie between text and background, so the farthest colour is the
        // solid text colour.
        const double contrast = ratio(it.key(), result.background);
        if (contrast > farthest) {
            farthest = contrast;
            result.text = it.key();
        }
    }
    result.contrast = farthest;
    return result;
}

// A widget under a later sibling that covers it (a sheet, or the dimming a sheet lays over its
// window) is not read there.
bool isCovered(const QWidget& widget, const QWidget& window)
{
    // Walks from the widget up to the window. At each level, siblings after it in the child list
    // are stacked above it, and only one whose geometry wholly contains it counts as covering.
    for (const QWidget* each = &widget; each && each != &window; each = each->parentWidget()) {
        const QWidget* parent = each->parentWidget();
        if (!parent)
            break;
        const QObjectList& siblings = parent->children();
        for (qsizetype i = siblings.indexOf(each) + 1; i < siblings.size(); ++i) {
            const auto* above = qobject_cast<const QWidget*>(siblings.at(i));
            if (above && !above->isWindow() && above->isVisibleTo(&window) && above->geometry().contains(each->geometry()))
                return true;
        }
    }
    return false;
}

QString textOf(const QWidget& widget)
{
    if (const auto* label = qobject_cast<const QLabel*>(&widget))
        return label->text();
    if (const auto* edit = qobject_cast<const QLineEdit*>(&widget))
        return edit->text().isEmpty() ? edit->placeholderText() : QString();
    if (const auto* button = qobject_cast<const QAbstractButton*>(&widget))
        return button->text();
    return {};
}

} // namespace

double ratio(QRgb first, QRgb second)
{
    const double a = luminance(first);
    const double b = luminance(second);
    // Black on white gives (1 + 0.05) / (0 + 0.05) = 21; a colour against itself gives 1.
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

QStringList tooFaint(const QWidget& window, const QImage& picture)
{
    QStringList faint;
    QList<QWidget*> widgets;
    for (QLabel* label : window.findChildren<QLabel*>())
        widgets << label;
    // Check boxes and radio buttons are buttons too, so they are gathered here.
    for (QAbstractButton* button : window.findChildren<QAbstractButton*>())
        widgets << button;
    for (QLineEdit* edit : window.findChildren<QLineEdit*>())
        widgets << edit;
    const qreal scale = picture.devicePixelRatio();
    for (const QWidget* widget : widgets) {
        const QString text = textOf(*widget).trimmed();
        // Disabled controls are exempt, as they are from every contrast rule.
        if (text.isEmpty() || !widget->isVisibleTo(&window) || !widget->isEnabled() || isCovered(*widget, window))
            continue;
        // Intersecting with the visible region drops any part of the text area that a parent
        // clips.
        const QRect visible = textArea(*widget).intersected(widget->visibleRegion().boundingRect());
        if (visible.isEmpty())
            continue;
        const QRect pixels = inPicture(*widget, window, visible, scale);
        // The copy is clipped to the picture, so pixels outside it add no colour of their own.
        const std::optional<Measure> found = measure(picture.copy(pixels.intersected(picture.rect())));
        if (!found)
            continue;
        const double limit = isLarge(widget->font()) ? 3.0 : 4.5;
        if (found->contrast < limit)
            faint << QStringLiteral("\"%1\" %2 on %3: %4:1, below %5:1")
                         .arg(text.left(40), QColor(found->text).name(), QColor(found->background).name(),
                              QString::number(found->contrast, 'f', 2), QString::number(limit, 'f', 1));
    }
    return faint;
}

QStringList faintBoxes(const QWidget& window, const QImage& picture)
{
    QStringList faint;
    const qreal scale = picture.devicePixelRatio();
    for (const QCheckBox* check : window.findChildren<QCheckBox*>()) {
        if (!check->isVisibleTo(&window) || !check->isEnabled() || isCovered(*check, window))
            continue;
        QStyleOptionButton option;
        option.initFrom(check);
        option.text = check->text();
        const QRect box = inPicture(*check, window, check->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, check), scale);
        // The edge is one pixel wide at ratio 1 and two at ratio 2.
        const int edgeWidth = std::max(1, qRound(scale));
        // The edge ring is the indicator minus its inset, the ring outside it is twice that width,
        // and the commonest colour of each is compared against 3:1.
        const QRgb edge = commonest(picture, QRegion(box) - QRegion(box.adjusted(edgeWidth, edgeWidth, -edgeWidth, -edgeWidth)));
        const QRgb behind = commonest(picture, QRegion(box.adjusted(-2 * edgeWidth, -2 * edgeWidth, 2 * edgeWidth, 2 * edgeWidth)) - QRegion(box));
        const double contrast = ratio(edge, behind);
        if (contrast < 3.0)
            faint << QStringLiteral("the box of \"%1\" %2 on %3: %4:1, below 3.0:1")
                         .arg(check->text().left(40), QColor(edge).name(), QColor(behind).name(), QString::number(contrast, 'f', 2));
    }
    return faint;
}

} // namespace TextContrast
