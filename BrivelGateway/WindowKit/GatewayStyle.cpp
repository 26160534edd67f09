#include "BrivelGateway/WindowKit/GatewayStyle.h"

#include <QPainter>
#include <QStyleFactory>
#include <QStyleOptionButton>

#include <algorithm>

GatewayStyle::GatewayStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion")))
{
}

QSize GatewayStyle::sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& contents,
                                     const QWidget* widget) const
{
    QSize size = QProxyStyle::sizeFromContents(type, option, contents, widget);
    const auto* button = qstyleoption_cast<const QStyleOptionButton*>(option);
    // A flat button is a link or a plain word in its row: it keeps its tight fit.
    if (type != CT_PushButton || !button || (button->features & QStyleOptionButton::Flat))
        return size;
    const int frame = pixelMetric(PM_DefaultFrameWidth, option, widget);
    size.setWidth(std::max(size.width(), contents.width() + 2 * (buttonHorizontalPadding + frame)));
    size.setHeight(std::max(size.height(), contents.height() + 2 * (buttonVerticalPadding + frame)));
    return size;
}

void GatewayStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                                 const QWidget* widget) const
{
    QProxyStyle::drawPrimitive(element, option, painter, widget);
    const bool showsKeyboardFocus = (option->state & State_HasFocus) && (option->state & State_KeyboardFocusChange);
    if (element != PE_IndicatorCheckBox || showsKeyboardFocus)
        return;   // a box with the keyboard's focus keeps Fusion's focus edge
    // Halfway between the text and the panel: 3:1 against the panel, as a control's edge needs.
    const QColor text = option->palette.color(QPalette::WindowText);
    const QColor panel = option->palette.color(QPalette::Window);
    const QColor edge = QColor::fromRgbF((text.redF() + panel.redF()) / 2, (text.greenF() + panel.greenF()) / 2,
                                         (text.blueF() + panel.blueF()) / 2);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->translate(0.5, 0.5);   // as Fusion draws the box: on whole pixels
    painter->setPen(edge);
    painter->setBrush(Qt::NoBrush);
    painter->drawRect(option->rect.adjusted(0, 0, -1, -1));
    painter->restore();
}
