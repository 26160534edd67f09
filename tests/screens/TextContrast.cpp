#include "tests/screens/TextContrast.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QHash>
#include <QLabel>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>

#include <cmath>

namespace TextContrast {

namespace {

double channel(int value)
{
    const double c = value / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double luminance(QRgb colour)
{
    return 0.2126 * channel(qRed(colour)) + 0.7152 * channel(qGreen(colour)) + 0.0722 * channel(qBlue(colour));
}

// Large text reads at a lower contrast: 18 points, or 14 points bold.
bool isLarge(const QFont& font)
{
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
        return check->style()->subElementRect(QStyle::SE_CheckBoxContents, &option, check);
    }
    if (const auto* radio = qobject_cast<const QRadioButton*>(&widget)) {
        QStyleOptionButton option;
        option.initFrom(radio);
        option.text = radio->text();
        return radio->style()->subElementRect(QStyle::SE_RadioButtonContents, &option, radio);
    }
    return widget.contentsRect();
}

struct Measure {
    QRgb background = 0;
    QRgb text = 0;
    double contrast = 21;
};

std::optional<Measure> measure(const QImage& area)
{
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
    if (const auto* button = qobject_cast<const QAbstractButton*>(&widget))
        return button->text();
    return {};
}

} // namespace

double ratio(QRgb first, QRgb second)
{
    const double a = luminance(first);
    const double b = luminance(second);
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

QStringList tooFaint(const QWidget& window, const QImage& picture)
{
    QStringList faint;
    QList<QWidget*> widgets;
    for (QLabel* label : window.findChildren<QLabel*>())
        widgets << label;
    for (QAbstractButton* button : window.findChildren<QAbstractButton*>())
        widgets << button;
    const qreal scale = picture.devicePixelRatio();
    for (const QWidget* widget : widgets) {
        const QString text = textOf(*widget).trimmed();
        // Disabled controls are exempt, as they are from every contrast rule.
        if (text.isEmpty() || !widget->isVisibleTo(&window) || !widget->isEnabled() || isCovered(*widget, window))
            continue;
        const QRect visible = textArea(*widget).intersected(widget->visibleRegion().boundingRect());
        if (visible.isEmpty())
            continue;
        const QRect inWindow(widget->mapTo(&window, visible.topLeft()), visible.size());
        const QRect pixels(QPoint(qRound(inWindow.x() * scale), qRound(inWindow.y() * scale)), inWindow.size() * scale);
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

} // namespace TextContrast
