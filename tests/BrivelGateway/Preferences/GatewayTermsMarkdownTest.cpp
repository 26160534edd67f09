/*
 * Checks that GatewayTermsMarkdown::parse turns a string into a list of runs, and that render
 * fills a QTextDocument from the same markup. Each run holds its text, the strong, emphasis, code
 * and strikethrough flags, and an optional link. The helpers below build the expected runs. The
 * first test compares parse output with a table of cases, and SCOPED_TRACE names the case that
 * fails. The second test renders a document and walks its fragments to collect each anchor.
 */
#include "BrivelGateway/Preferences/GatewayTermsMarkdown.h"

#include <QFont>
#include <QTextBlock>
#include <QTextDocument>

#include <gtest/gtest.h>

namespace {

using TextRun = GatewayTermsMarkdown::Run;

// Builds a run with only its text set, so every flag and the link keep the defaults Run declares;
// the other helpers start from it and set one thing more.
TextRun plain(const QString& text)
{
    TextRun run;
    run.text = text;
    return run;
}
TextRun strong(const QString& text)
{
    TextRun run = plain(text);
    run.strong = true;
    return run;
}
TextRun emphasis(const QString& text)
{
    TextRun run = plain(text);
    run.emphasis = true;
    return run;
}
TextRun linked(const QString& text, const QString& url)
{
    TextRun run = plain(text);
    run.link = QUrl(url);
    return run;
}

} // namespace

TEST(GatewayTermsMarkdownTest, InlineMarkupFormatsAndEverythingElseStaysAsTyped)
{
    // Inside a code span the asterisks are kept as text, so the expected run is "a*b*" with only
    // the code flag on.
    TextRun code = plain(QStringLiteral("a*b*"));
    code.code = true;
    TextRun struck = plain(QStringLiteral("old"));
    struck.strikethrough = true;
    // Triple asterisks give one run with both strong and emphasis on, not two nested runs.
    TextRun strongEmphasis = strong(QStringLiteral("both"));
    strongEmphasis.emphasis = true;
    // Each case pairs an input with the exact run list it should give. Adjacent plain text merges
    // into one run, as the escape case shows. A link with a scheme other than http, https or
    // mailto loses its target but keeps its text, and an autolink with another scheme keeps its
    // angle brackets.
    const struct {
        const char* name;
        QString text;
        QList<TextRun> runs;
    } cases[] = {
        {"strong and emphasis", QStringLiteral("A **b** and _c_."),
         {plain("A "), strong("b"), plain(" and "), emphasis("c"), plain(".")}},
        {"nested", QStringLiteral("***both***"), {strongEmphasis}},
        {"code keeps its markers", QStringLiteral("`a*b*`"), {code}},
        {"strike-through", QStringLiteral("~~old~~"), {struck}},
        {"escapes", QStringLiteral("\\*not\\* \\[x\\]"), {plain("*not* [x]")}},
        {"unclosed markers", QStringLiteral("5 * 3 and **open"), {plain("5 * 3 and **open")}},
        {"snake_case words", QStringLiteral("file_name_here"), {plain("file_name_here")}},
        {"block syntax and line breaks kept", QStringLiteral("# Title\n\n- item\n  1. two"),
         {plain("# Title\n\n- item\n  1. two")}},
        {"raw HTML is text", QStringLiteral("<b>bold</b><script>x()</script>"),
         {plain("<b>bold</b><script>x()</script>")}},
        {"active links", QStringLiteral("[Privacy](https://brivel.example/p?a=(1)) or <mailto:legal@brivel.example>"),
         {linked("Privacy", "https://brivel.example/p?a=(1)"), plain(" or "),
          linked("mailto:legal@brivel.example", "mailto:legal@brivel.example")}},
        {"a link with a title", QStringLiteral("[site](http://brivel.example \"Home\")"),
         {linked("site", "http://brivel.example")}},
        {"other schemes are text", QStringLiteral("[click](javascript:alert(1)) [f](file:///etc/passwd) <ftp://x/y>"),
         {plain("click f <ftp://x/y>")}},
        {"formatted link text", QStringLiteral("[**Terms**](https://brivel.example)"),
         {[] {
             // The link is set on a run that is already strong, so formatting inside the link text
             // survives on the linked run.
             TextRun run = strong(QStringLiteral("Terms"));
             run.link = QUrl(QStringLiteral("https://brivel.example"));
             return run;
         }()}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The whole list is compared, so run boundaries matter: "A " and " and " must come back as
        // separate plain runs around the formatted ones.
        EXPECT_EQ(GatewayTermsMarkdown::parse(c.text), c.runs);
    }
}

TEST(GatewayTermsMarkdownTest, TheRenderedDocumentHoldsTheTextAndOnlyActiveAnchors)
{
    // Mixes raw HTML, a line break, strong text, a link with a refused scheme and an accepted
    // link, all in one input.
    const QString text = QStringLiteral("Line <i>one</i>\n**Two** [x](javascript:y) [ok](https://brivel.example)");
    QTextDocument document;
    GatewayTermsMarkdown::render(document, text, QFont());
    // The markers and link syntax are gone from the plain text, the HTML stays literal, and the
    // line break stays a newline.
    EXPECT_EQ(document.toPlainText(), QStringLiteral("Line <i>one</i>\nTwo x ok"));

    QStringList anchors;
    // Walks every block and every fragment in it; a fragment is a stretch of text with one
    // character format, so each link shows up as its own fragment.
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            if (it.fragment().charFormat().isAnchor())
                anchors << it.fragment().text() + QStringLiteral("=") + it.fragment().charFormat().anchorHref();
        }
    }
    // Only the https link becomes an anchor; the javascript link's text "x" is left as plain text
    // with no href.
    EXPECT_EQ(anchors, QStringList{QStringLiteral("ok=https://brivel.example")});
}
