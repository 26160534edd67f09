// The terms sheet's rendering of styled text that stays in one paragraph: the time to fill the sheet's
// text view with 150 KB of "**bold** plain ", show it and lay it out, against 15 KB of the same. Text
// ten times as long should take about ten times as long; prints both medians of five and last the
// figure the runner keeps: terms_render_150k_vs_15k=<ratio>.
#include "BrivelGateway/Terms/GatewayTermsMarkdown.h"
#include "BrivelGateway/WindowKit/GatewayFonts.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QElapsedTimer>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int rounds = 5;

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Styled runs with no line break between them, about `bytes` long.
QString styledRuns(qsizetype bytes)
{
    const QString unit = QStringLiteral("**bold** plain ");
    QString text;
    text.reserve(bytes + unit.size());
    while (text.size() < bytes)
        text += unit;
    return text;
}

// Milliseconds to fill a text view like the sheet's, not yet on screen as the sheet's is when it
// renders, then show it and lay the text out to its end.
double renderMs(const QString& text)
{
    QTextBrowser view;
    view.resize(600, 400);
    QElapsedTimer timer;
    timer.start();
    QTextDocument& document = *view.document();
    GatewayTermsMarkdown::render(document, text, GatewayFonts::system(13));
    view.show();
    QCoreApplication::processEvents();
    const QRectF last = document.documentLayout()->blockBoundingRect(document.lastBlock());
    const double ms = timer.nsecsElapsed() / 1e6;
    if (last.height() <= 0)
        std::fprintf(stderr, "nothing was laid out\n");
    return ms;
}

double medianRenderMs(const QString& text)
{
    std::vector<double> times;
    for (int round = 0; round < rounds; ++round)
        times.push_back(renderMs(text));
    return median(times);
}

} // namespace

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    const QString small = styledRuns(15'000);
    const QString large = styledRuns(150'000);
    renderMs(small);   // fonts and caches warm
    const double smallMs = medianRenderMs(small);
    const double largeMs = medianRenderMs(large);
    std::printf("terms_render_15k_ms=%.1f terms_render_150k_ms=%.1f\n", smallMs, largeMs);
    std::printf("terms_render_150k_vs_15k=%.1f\n", largeMs / smallMs);
    return 0;
}
