#include "BrivelGateway/WindowKit/GatewayStyle.h"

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
