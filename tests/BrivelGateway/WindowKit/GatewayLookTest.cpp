// The gateway's one look: the same palette whatever the desktop's, a segmented control whose chosen
// segment stands out and reads, and stock buttons with room around their titles, measured in what the
// buttons render.
#include "BrivelGateway/WindowKit/GatewayColors.h"
#include "BrivelGateway/WindowKit/GatewayLook.h"
#include "BrivelGateway/WindowKit/GatewayStyle.h"

#include <QApplication>
#include <QHash>
#include <QImage>
#include <QPushButton>
#include <QStyle>

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Converts one 8-bit sRGB channel to linear light, the step in WCAG relative luminance. At or
// below 0.04045 the curve is linear; above it a 2.4 power applies.
double channel(int value)
{
    const double c = value / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

// Returns the WCAG contrast ratio (lighter + 0.05) / (darker + 0.05). It ranges from 1 for equal
// colours to 21 for black on white; 4.5 is the text threshold and 3.0 the one for larger elements.
double contrast(QRgb a, QRgb b)
{
    const auto luminance = [](QRgb c) {
        return 0.2126 * channel(qRed(c)) + 0.7152 * channel(qGreen(c)) + 0.0722 * channel(qBlue(c));
    };
    const double x = luminance(a);
    const double y = luminance(b);
    return (std::max(x, y) + 0.05) / (std::min(x, y) + 0.05);
}

// The colour most of a rendered button has: its fill.
QRgb fillOf(QPushButton& button)
{
    // Alpha is forced opaque, so pixels that differ only in transparency count as one colour.
    const QImage image = button.grab().toImage();
    QHash<QRgb, int> counts;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            ++counts[image.pixel(x, y) | 0xff000000];
    // Ties keep whichever colour the hash iteration meets first, and an empty image returns 0.
    QRgb most = 0;
    int mostCount = 0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        if (it.value() > mostCount) {
            mostCount = it.value();
            most = it.key();
        }
    }
    return most;
}

class GatewayLookTest : public ::testing::Test {
protected:
    // A test may change the application palette; the palette captured when the fixture was built
    // is restored afterwards.
    void TearDown() override { QApplication::setPalette(original); }
    QPalette original = QApplication::palette();
};

TEST_F(GatewayLookTest, TheWindowsHaveOnePaletteOnALightAndADarkDesktop)
{
    auto& application = *qobject_cast<QApplication*>(QCoreApplication::instance());
    // A light desktop palette and then a dark one are each replaced by apply(). The two results
    // must match in every group and role.
    QApplication::setPalette(QPalette(Qt::black, QColor(239, 239, 239)));
    GatewayLook::apply(application);
    const QPalette onLight = QApplication::palette();
    QApplication::setPalette(QPalette(QColor(238, 238, 238), QColor(45, 45, 48)));
    GatewayLook::apply(application);
    const QPalette onDark = QApplication::palette();

    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        for (int role = 0; role < QPalette::NColorRoles; ++role) {
            // NoRole names no colour, so it is skipped.
            if (role == QPalette::NoRole)
                continue;
            EXPECT_EQ(onLight.color(group, QPalette::ColorRole(role)), onDark.color(group, QPalette::ColorRole(role)))
                << "group " << group << ", role " << role;
        }
    }
    EXPECT_EQ(onLight.color(QPalette::Window), GatewayColors::darkPanel());
    // Every text role reads on its background.
    for (const auto& [text, background] : {std::pair{QPalette::WindowText, QPalette::Window}, {QPalette::Text, QPalette::Base},
                                           {QPalette::ButtonText, QPalette::Button}, {QPalette::HighlightedText, QPalette::Highlight},
                                           {QPalette::ToolTipText, QPalette::ToolTipBase}})
        EXPECT_GE(contrast(onLight.color(text).rgb(), onLight.color(background).rgb()), 4.5) << text;
}

TEST_F(GatewayLookTest, TheChosenSegmentStandsOutAndItsTitleReads)
{
    QPushButton chosen(QStringLiteral("Never"));
    QPushButton other(QStringLiteral("Days"));
    // Both segments share the style sheet, the size and being checkable; only chosen is checked,
    // so any difference in fill comes from the checked state.
    for (QPushButton* segment : {&chosen, &other}) {
        segment->setCheckable(true);
        segment->setStyleSheet(GatewayLook::segmentedButtonsStyleSheet());
        segment->resize(120, 32);
    }
    chosen.setChecked(true);
    const QRgb chosenFill = fillOf(chosen);
    const QRgb otherFill = fillOf(other);
    EXPECT_EQ(chosenFill, GatewayLook::chosenSegment().rgb());
    EXPECT_GE(contrast(chosenFill, otherFill), 3.0) << "the choice must show at a glance";
    // The chosen fill must reach text contrast against white.
    EXPECT_GE(contrast(chosenFill, qRgb(255, 255, 255)), 4.5);
}

// The room between a rendered button's frame and its title, left and right, in pixels: columns clear of
// the frame that hold a pixel standing out from the fill belong to the title.
struct TitleRoom {
    int left = 0;
    int right = 0;
};

TitleRoom titleRoomOf(QPushButton& button)
{
    button.resize(button.sizeHint());
    const QImage image = button.grab().toImage();
    const QRgb fill = fillOf(button);
    const int edge = 3;   // the frame and its shading
    int first = -1;
    int last = -1;
    for (int x = edge; x < image.width() - edge; ++x) {
        for (int y = edge; y < image.height() - edge; ++y) {
            // A column counts as title once any pixel in it differs from the fill by a contrast
            // above 2. The first such column gives the left room and the last gives the right
            // room.
            if (contrast(image.pixel(x, y), fill) > 2.0) {
                if (first < 0)
                    first = x;
                last = x;
                break;
            }
        }
    }
    // If no column stands out, first and last stay -1, so left is -1 and right is the full width.
    return {first, image.width() - 1 - last};
}

TEST_F(GatewayLookTest, StockButtonsHoldTheirTitlesAsTheLooksOtherButtonsDo)
{
    auto& application = *qobject_cast<QApplication*>(QCoreApplication::instance());
    GatewayLook::apply(application);
    QPushButton segment(QStringLiteral("Months"));
    segment.setStyleSheet(GatewayLook::segmentedButtonsStyleSheet());
    const TitleRoom segmentRoom = titleRoomOf(segment);
    // The segmented style gives at least 14 pixels before the title. Stock buttons may fall short
    // of its room by one pixel on each side, and must pad the font height by twice
    // buttonVerticalPadding.
    ASSERT_GE(segmentRoom.left, 14);

    for (const char* title : {"Choose Folder…", "Use Default", "Restore Recommended Defaults", "Finish Setup", "OK"}) {
        SCOPED_TRACE(title);
        QPushButton button(QString::fromUtf8(title));
        const TitleRoom room = titleRoomOf(button);
        EXPECT_GE(room.left, segmentRoom.left - 1);
        EXPECT_GE(room.right, segmentRoom.right - 1);
        EXPECT_GE(button.sizeHint().height() - button.fontMetrics().height(), 2 * GatewayStyle::buttonVerticalPadding);
    }
}

} // namespace
