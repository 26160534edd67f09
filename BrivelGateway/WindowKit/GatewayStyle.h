#pragma once

#include <QProxyStyle>

// The style every window is drawn with: Fusion, whose own push buttons hold their titles a few pixels
// from their edges, given the padding the look's other buttons have (the segmented controls', the
// cards'), so that "Choose Folder…" or "Finish Setup" do not touch their frames; and whose check
// boxes are edged so that an empty box shows on a dark panel, where Fusion's edge, a shade darker
// than the panel, leaves it unseen.
class GatewayStyle : public QProxyStyle {
public:
    static constexpr int buttonHorizontalPadding = 14;
    static constexpr int buttonVerticalPadding = 5;

    GatewayStyle();

    QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& contents,
                           const QWidget* widget) const override;
    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget = nullptr) const override;
};
