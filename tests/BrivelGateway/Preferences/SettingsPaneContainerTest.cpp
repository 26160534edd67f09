/*
 * Tests SettingsPaneContainer, which shows a title, an optional subtitle and a content widget. The
 * subtitle label is left out only when the subtitle is nullopt or empty, and every label shows
 * plain text. Narrow content stays at the leading edge inside a column no wider than
 * maximumColumnWidth, and content taller than the pane makes the vertical scroll bar appear.
 */
#include "BrivelGateway/Preferences/SettingsPaneContainer.h"

#include <QApplication>
#include <QLabel>
#include <QScrollBar>

#include <gtest/gtest.h>

TEST(SettingsPaneContainerTest, TheSubtitleLineIsLeftOutOnlyWhenItIsEmpty)
{
    const struct {
        const char* name;
        std::optional<QString> subtitle;
        QStringList labels;
    } cases[] = {
        {"none", std::nullopt, {QStringLiteral("Title")}},
        {"empty", QString(), {QStringLiteral("Title")}},
        {"a blank", QStringLiteral(" "), {QStringLiteral("Title"), QStringLiteral(" ")}},
        {"a line", QStringLiteral("<b>Sub</b>"), {QStringLiteral("Title"), QStringLiteral("<b>Sub</b>")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SettingsPaneContainer container(QStringLiteral("Title"), c.subtitle, new QWidget);
        QStringList labels;
        for (const QLabel* label : container.findChildren<QLabel*>()) {
            // Plain text format means "<b>Sub</b>" is shown literally, not as bold.
            EXPECT_EQ(label->textFormat(), Qt::PlainText);
            labels << label->text();
        }
        EXPECT_EQ(labels, c.labels);
    }
}

TEST(SettingsPaneContainerTest, NarrowContentStaysAtTheLeadingEdgeAndTallContentScrolls)
{
    auto* content = new QWidget;
    content->setFixedSize(300, 2000);
    SettingsPaneContainer container(QStringLiteral("Title"), std::nullopt, content);
    container.resize(860, 640);
    container.show();
    QApplication::processEvents();
    // The 300-wide content sits 24 pixels in from the left edge of the 860-wide pane instead of
    // being centred.
    EXPECT_EQ(content->mapTo(container.widget(), QPoint(0, 0)).x(), 24);
    EXPECT_LE(content->parentWidget()->width(), SettingsPaneContainer::maximumColumnWidth);
    // The 2000-high content exceeds the 640-high pane, so the pane must be able to scroll.
    EXPECT_GT(container.verticalScrollBar()->maximum(), 0);
    EXPECT_TRUE(container.verticalScrollBar()->isVisible());
}
