/*
 * Turns a small inline Markdown subset into styled runs and writes them into a QTextDocument. The
 * parser walks a range of the text once, collecting plain characters until an escape, code span,
 * link, autolink or emphasis marker. Each recognised construct flushes the pending text first.
 * Links and emphasis parse their inner range again with the extended style, so styles nest. parse
 * then merges neighbouring runs of equal style, and render gives each run a character format. Only
 * http and https links with a host and mailto links with a path become active.
 */
#include "BrivelGateway/Preferences/GatewayTermsMarkdown.h"

#include "BrivelGateway/App/GatewayColors.h"

#include <QFont>
#include <QFontDatabase>
#include <QTextCursor>
#include <QRegularExpression>
#include <QTextDocument>

#include <cctype>

namespace {

using GatewayTermsMarkdown::Run;

// Only characters below 0x80 count, so a backslash before any other character stays literal; "\*"
// yields "*".
bool isAsciiPunctuation(QChar character)
{
    const char16_t code = character.unicode();
    return code < 0x80 && std::ispunct(static_cast<unsigned char>(code));
}

class Parser {
public:
    // The parser keeps a reference, so the text must outlive it; every method works on a half-open
    // range of it.
    explicit Parser(const QString& text) : m_text(text) {}

    // The runs of [from, to) in the given style.
    QList<Run> parse(qsizetype from, qsizetype to, const Run& style)
    {
        QList<Run> runs;
        QString plain;
        // Turns the collected plain text into one run in the current style; it is called before
        // each styled run is appended, so order is kept.
        const auto flush = [&] {
            if (plain.isEmpty())
                return;
            Run run = style;
            run.text = plain;
            runs << run;
            plain.clear();
        };
        qsizetype i = from;
        while (i < to) {
            const QChar c = m_text.at(i);
            if (c == u'\\' && i + 1 < to && isAsciiPunctuation(m_text.at(i + 1))) {
                plain += m_text.at(i + 1);
                i += 2;
                continue;
            }
            // A run of n backticks opens a code span ended by the next run of exactly n. For
            // example, ``a`b`` yields the code text a`b. Without a closing run, the backticks stay
            // as text.
            if (c == u'`') {
                const qsizetype length = runLength(i, to);
                const qsizetype close = findBacktickRun(i + length, to, length);
                if (close < 0) {
                    plain += m_text.mid(i, length);
                    i += length;
                    continue;
                }
                flush();
                Run run = style;
                run.code = true;
                run.text = m_text.mid(i + length, close - i - length);
                runs << run;
                i = close + length;
                continue;
            }
            if (c == u'[') {
                // When no link is recognised, the bracket falls through to plain text.
                if (const std::optional<qsizetype> end = parseLink(i, to, style, runs, flush)) {
                    i = *end;
                    continue;
                }
            }
            if (c == u'<') {
                if (const std::optional<qsizetype> end = parseAutolink(i, to, style, runs, flush)) {
                    i = *end;
                    continue;
                }
            }
            if (c == u'*' || c == u'_' || c == u'~') {
                if (const std::optional<qsizetype> end = parseEmphasis(i, to, style, runs, flush)) {
                    i = *end;
                    continue;
                }
                // A marker run that opens nothing is kept whole, so its later characters are not
                // tried again as openers.
                const qsizetype length = runLength(i, to);
                plain += m_text.mid(i, length);
                i += length;
                continue;
            }
            plain += c;
            ++i;
        }
        flush();
        return runs;
    }

private:
    // Counts how many copies of the character at 'at' follow in a row before 'to'.
    qsizetype runLength(qsizetype at, qsizetype to) const
    {
        qsizetype end = at;
        while (end < to && m_text.at(end) == m_text.at(at))
            ++end;
        return end - at;
    }

    // Runs of another length are skipped whole, so three backticks never close a single one; -1
    // means none.
    qsizetype findBacktickRun(qsizetype from, qsizetype to, qsizetype length) const
    {
        for (qsizetype i = from; i < to;) {
            if (m_text.at(i) != u'`') {
                ++i;
                continue;
            }
            const qsizetype found = runLength(i, to);
            if (found == length)
                return i;
            i += found;
        }
        return -1;
    }

    template <typename Flush>
    std::optional<qsizetype> parseEmphasis(qsizetype at, qsizetype to, const Run& style, QList<Run>& runs,
                                           const Flush& flush)
    {
        const QChar marker = m_text.at(at);
        const qsizetype length = runLength(at, to);
        // Strikethrough needs at least two tildes.
        if (marker == u'~' && length < 2)
            return std::nullopt;
        // At most two markers are used: two mean strong and one means emphasis. A longer run
        // leaves its extra markers at the start of the inner range.
        const qsizetype used = length >= 2 ? 2 : 1;
        const qsizetype inner = at + used;
        // The opener must be followed by a non-space inside the range, so "* item" stays literal.
        if (inner >= to || m_text.at(inner).isSpace())
            return std::nullopt;
        if (marker == u'_' && at > 0 && m_text.at(at - 1).isLetterOrNumber())
            return std::nullopt;   // inside a word, as in snake_case
        // The closing run: as long as the opening one at least, after a character that is not a space;
        // its last characters close, so "***a***" nests.
        for (qsizetype i = inner + 1; i < to;) {
            if (m_text.at(i) != marker) {
                ++i;
                continue;
            }
            const qsizetype found = runLength(i, to);
            if (found >= used && !m_text.at(i - 1).isSpace()) {
                // The last used characters of the closing run close, and any extra markers before
                // them end the inner range. In ***a***, strong takes two markers on each side and
                // the inner range is *a*.
                const qsizetype close = i + found - used;
                Run nested = style;
                if (marker == u'~')
                    nested.strikethrough = true;
                else if (used == 2)
                    nested.strong = true;
                else
                    nested.emphasis = true;
                flush();
                // The inner range is parsed with the extended style, so markers inside it nest.
                runs << parse(inner, close, nested);
                return close + used;
            }
            i += found;
        }
        return std::nullopt;
    }

    template <typename Flush>
    std::optional<qsizetype> parseLink(qsizetype at, qsizetype to, const Run& style, QList<Run>& runs,
                                       const Flush& flush)
    {
        // Finds the ] that balances the opening [, skipping escaped characters; ( must follow it
        // directly.
        qsizetype depth = 0;
        qsizetype labelEnd = -1;
        for (qsizetype i = at; i < to; ++i) {
            const QChar c = m_text.at(i);
            if (c == u'\\') {
                ++i;
            } else if (c == u'[') {
                ++depth;
            } else if (c == u']' && --depth == 0) {
                labelEnd = i;
                break;
            }
        }
        if (labelEnd < 0 || labelEnd + 1 >= to || m_text.at(labelEnd + 1) != u'(')
            return std::nullopt;
        qsizetype parentheses = 0;
        qsizetype destinationEnd = -1;
        // Then finds the ) that balances the (, so a destination may contain parentheses, as in
        // (a(b)c).
        for (qsizetype i = labelEnd + 1; i < to; ++i) {
            const QChar c = m_text.at(i);
            if (c == u'\\') {
                ++i;
            } else if (c == u'(') {
                ++parentheses;
            } else if (c == u')' && --parentheses == 0) {
                destinationEnd = i;
                break;
            }
        }
        if (destinationEnd < 0)
            return std::nullopt;
        QString destination = m_text.mid(labelEnd + 2, destinationEnd - labelEnd - 2).trimmed();
        // An angle-bracketed destination keeps what lies between < and the first >; otherwise only
        // the text before the first whitespace counts.
        if (destination.startsWith(u'<') && destination.contains(u'>'))
            destination = destination.mid(1, destination.indexOf(u'>') - 1);
        else
            destination = destination.section(QRegularExpression(QStringLiteral("\\s")), 0, 0);   // a title follows
        const QUrl url(destination, QUrl::StrictMode);
        Run linked = style;
        // An address that is not active still has its label parsed and shown, but with no target.
        if (GatewayTermsMarkdown::isActiveLink(url))
            linked.link = url;
        flush();
        runs << parse(at + 1, labelEnd, linked);
        // Parsing resumes after the closing parenthesis.
        return destinationEnd + 1;
    }

    template <typename Flush>
    std::optional<qsizetype> parseAutolink(qsizetype at, qsizetype to, const Run& style, QList<Run>& runs,
                                           const Flush& flush)
    {
        // Only the first > after < counts, and it must lie inside the range; whitespace or another
        // < in between rejects the autolink.
        const qsizetype close = m_text.indexOf(u'>', at + 1);
        if (close < 0 || close >= to)
            return std::nullopt;
        const QString address = m_text.mid(at + 1, close - at - 1);
        if (address.isEmpty() || address.contains(QRegularExpression(QStringLiteral("[\\s<]"))))
            return std::nullopt;
        const QUrl url(address, QUrl::StrictMode);
        if (!GatewayTermsMarkdown::isActiveLink(url))
            return std::nullopt;   // a tag or another scheme: shown as typed
        flush();
        Run linked = style;
        // The address is shown as typed and is not parsed further.
        linked.text = address;
        linked.link = url;
        runs << linked;
        return close + 1;
    }

    const QString& m_text;
};

} // namespace

namespace GatewayTermsMarkdown {

QList<Run> parse(const QString& text)
{
    Parser parser(text);
    QList<Run> runs = parser.parse(0, text.size(), Run{});
    // Neighbours in one style read as one run.
    QList<Run> merged;
    for (Run& run : runs) {
        if (!merged.isEmpty()) {
            Run& last = merged.last();
            // The probe takes last's text, so runs that differ only in text compare equal. For
            // example, "x[y](bad)z" gives three plain runs that merge into "xyz".
            Run probe = run;
            probe.text = last.text;
            if (probe == last) {
                last.text += run.text;
                continue;
            }
        }
        merged << std::move(run);
    }
    return merged;
}

bool isActiveLink(const QUrl& url)
{
    // The scheme is compared case-insensitively, and any scheme other than mailto, http or https
    // is inactive.
    if (!url.isValid())
        return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("mailto"))
        return !url.path().isEmpty();
    return (scheme == QLatin1String("http") || scheme == QLatin1String("https")) && !url.host().isEmpty();
}

void render(QTextDocument& document, const QString& text, const QFont& font)
{
    // Clears the document first, so each call replaces its content.
    document.clear();
    document.setDefaultFont(font);
    QTextCursor cursor(&document);
    // Code runs keep the base size but take the system's fixed-width font families.
    const QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    for (const Run& run : parse(text)) {
        QTextCharFormat format;
        format.setFont(font);
        if (run.code)
            format.setFontFamilies(fixed.families());
        // Without strong, the weight stays the base font's, so a bold base font stays bold.
        format.setFontWeight(run.strong ? QFont::Bold : font.weight());
        format.setFontItalic(run.emphasis);
        format.setFontStrikeOut(run.strikethrough);
        if (run.link) {
            format.setAnchor(true);
            // The href is written fully percent-encoded.
            format.setAnchorHref(run.link->toString(QUrl::FullyEncoded));
            format.setFontUnderline(true);
            format.setForeground(GatewayColors::blue());
        }
        cursor.insertText(run.text, format);   // text, never markup
    }
}

} // namespace GatewayTermsMarkdown
