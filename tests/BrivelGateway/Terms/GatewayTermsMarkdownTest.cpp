/*
 * Checks GatewayTermsMarkdown, which turns terms text into styled runs and renders them into a
 * QTextDocument. Inline markup is parsed: strong, emphasis, code, strike-through, escapes and
 * links. Block syntax, line breaks and raw HTML stay as literal text. https, http and mailto
 * targets become links, while javascript, file and ftp targets are rejected. Further tests cover
 * one long paragraph of styled runs, markup nested or left unclosed 100,000 times, and where
 * closing marks are matched.
 */
#include "BrivelGateway/Terms/GatewayTermsMarkdown.h"

#include <QAbstractTextDocumentLayout>
#include <QFont>
#include <QTextBlock>
#include <QTextDocument>

#include <gtest/gtest.h>

namespace {

using TextRun = GatewayTermsMarkdown::Run;

// Each helper sets only its own flag and leaves the other Run fields at their defaults, so
// expected runs compare field by field with what parse returns.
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
    // Inside code the asterisks are content, so the run keeps them and sets only the code flag.
    TextRun code = plain(QStringLiteral("a*b*"));
    code.code = true;
    TextRun struck = plain(QStringLiteral("old"));
    struck.strikethrough = true;
    TextRun strongEmphasis = strong(QStringLiteral("both"));
    strongEmphasis.emphasis = true;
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
             TextRun run = strong(QStringLiteral("Terms"));
             run.link = QUrl(QStringLiteral("https://brivel.example"));
             return run;
         }()}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Runs are compared as whole lists, so an extra split between plain pieces would fail as
        // surely as a wrong flag.
        EXPECT_EQ(GatewayTermsMarkdown::parse(c.text), c.runs);
    }
}

TEST(GatewayTermsMarkdownTest, TheRenderedDocumentHoldsTheTextAndOnlyActiveAnchors)
{
    // The raw <i> stays as characters, the javascript link leaves just its label x, and only ok
    // should carry an anchor.
    const QString text = QStringLiteral("Line <i>one</i>\n**Two** [x](javascript:y) [ok](https://brivel.example)");
    QTextDocument document;
    GatewayTermsMarkdown::render(document, text, QFont());
    EXPECT_EQ(document.toPlainText(), QStringLiteral("Line <i>one</i>\nTwo x ok"));

    QStringList anchors;
    // Walks every fragment of every block and records each anchor as text=href.
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            if (it.fragment().charFormat().isAnchor())
                anchors << it.fragment().text() + QStringLiteral("=") + it.fragment().charFormat().anchorHref();
        }
    }
    EXPECT_EQ(anchors, QStringList{QStringLiteral("ok=https://brivel.example")});
}

TEST(GatewayTermsMarkdownTest, ManyStyledRunsInOneParagraphAreAllRendered)
{
    constexpr int units = 10'000;   // 150 KB with no line break
    const QString text = QStringLiteral("**bold** plain ").repeated(units);
    QTextDocument document;
    document.documentLayout();   // laid out as it is filled, as in the sheet
    GatewayTermsMarkdown::render(document, text, QFont());
    ASSERT_EQ(document.blockCount(), 1);
    EXPECT_EQ(document.toPlainText(), QStringLiteral("bold plain ").repeated(units));
    int bold = 0;
    int plain = 0;
    for (auto it = document.begin().begin(); !it.atEnd(); ++it) {
        const QTextFragment fragment = it.fragment();
        // Neighbouring characters with one format share a fragment, so each plain stretch between
        // bold words is a single " plain " fragment, including the trailing one.
        const bool isBold = fragment.charFormat().fontWeight() == QFont::Bold;
        if (fragment.text() == (isBold ? QStringLiteral("bold") : QStringLiteral(" plain ")))
            ++(isBold ? bold : plain);
    }
    EXPECT_EQ(bold, units);
    EXPECT_EQ(plain, units);
}

TEST(GatewayTermsMarkdownTest, DeepNestingAndLongUnclosedMarkupParseToTheRightRuns)
{
    constexpr qsizetype count = 100'000;
    const QString site = QStringLiteral("https://brivel.example/terms");
    // 100,000 openers, then x, then 100,000 closing ](site) parts; the expected result is the
    // single run x linked to site, with none of the outer brackets or targets left as text.
    const QString nestedLinks = QString(QStringLiteral("[")).repeated(count) + QStringLiteral("x")
        + QString(QStringLiteral("](") + site + QStringLiteral(")")).repeated(count);
    const QString unclosedBrackets = QString(QStringLiteral("[")).repeated(count);
    const QString unclosedEmphasis = QString(QStringLiteral("*a ")).repeated(count);
    const QString unclosedAutolinks = QString(QStringLiteral("<https://a")).repeated(count);
    // Backtick runs of every length from 1 to 400, each followed by a space; no two runs have the
    // same length, so no code span can close.
    const QString lonelyBackticks = [] {
        QString text;
        for (qsizetype length = 1; length <= 400; ++length)
            text += QString(QStringLiteral("`")).repeated(length) + QStringLiteral(" ");
        return text;
    }();
    const struct {
        const char* name;
        QString text;
        QList<TextRun> runs;
    } cases[] = {
        {"100,000 nested links", nestedLinks, {linked(QStringLiteral("x"), site)}},
        {"100,000 unclosed brackets", unclosedBrackets, {plain(unclosedBrackets)}},
        {"an emphasis opened 100,000 times", unclosedEmphasis, {plain(unclosedEmphasis)}},
        {"autolinks that never close", unclosedAutolinks, {plain(unclosedAutolinks)}},
        {"backtick runs of every length, none closed", lonelyBackticks, {plain(lonelyBackticks)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(GatewayTermsMarkdown::parse(c.text), c.runs);
    }
    QTextDocument document;
    // Rendering the nested input must likewise leave just x in the document.
    GatewayTermsMarkdown::render(document, nestedLinks, QFont());
    EXPECT_EQ(document.toPlainText(), QStringLiteral("x"));
}

TEST(GatewayTermsMarkdownTest, ClosingMarksAreFoundWhereverTheyLie)
{
    TextRun code = plain(QStringLiteral("a `` b"));
    code.code = true;
    TextRun struck = plain(QStringLiteral("x"));
    struck.strikethrough = true;
    // A run of three backticks closes only at another run of three, so the two backticks in "```a
    // `` b```" are content. In "` x ``y``" the single backtick finds no closer, while the pair
    // closes around y. In "*a *b*" the middle star follows a space, so it does not close and
    // emphasis runs to the last star.
    const struct {
        const char* name;
        QString text;
        QList<TextRun> runs;
    } cases[] = {
        {"a code span skips shorter runs", QStringLiteral("```a `` b``` c"), {code, plain(" c")}},
        {"an unclosed run, then a closed one", QStringLiteral("` x ``y``"), {plain("` x "), [] {
             TextRun run = plain(QStringLiteral("y"));
             run.code = true;
             return run;
         }()}},
        {"a closer after a space does not close", QStringLiteral("*a *b*"), {emphasis("a *b")}},
        {"strong inside a link inside emphasis", QStringLiteral("_see [**x**](https://brivel.example)_"),
         {emphasis("see "), [] {
             TextRun run = strong(QStringLiteral("x"));
             run.emphasis = true;
             run.link = QUrl(QStringLiteral("https://brivel.example"));
             return run;
         }()}},
        {"a link's label ends inside emphasis", QStringLiteral("*[a* b](https://brivel.example)"),
         {emphasis("[a"), plain(" b](https://brivel.example)")}},
        {"strike-through needs two", QStringLiteral("~x~ ~~x~~"), {plain("~x~ "), struck}},
        {"an escaped bracket opens no link", QStringLiteral("\\[a](https://brivel.example)"),
         {plain("[a](https://brivel.example)")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(GatewayTermsMarkdown::parse(c.text), c.runs);
    }
}
