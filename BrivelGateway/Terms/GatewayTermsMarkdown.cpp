#include "BrivelGateway/Terms/GatewayTermsMarkdown.h"

#include "BrivelGateway/WindowKit/GatewayColors.h"

#include <QFont>
#include <QFontDatabase>
#include <QTextCursor>
#include <QRegularExpression>
#include <QTextDocument>

#include <algorithm>
#include <array>
#include <cctype>
#include <map>
#include <vector>

namespace {

using GatewayTermsMarkdown::Run;

bool isAsciiPunctuation(QChar character)
{
    const char16_t code = character.unicode();
    return code < 0x80 && std::ispunct(static_cast<unsigned char>(code));
}

bool isAsciiSpaceOrOpenAngle(QChar character)
{
    const char16_t code = character.unicode();
    return code == u' ' || code == u'\t' || code == u'\n' || code == u'\v' || code == u'\f' || code == u'\r'
        || code == u'<';
}

// Positions in text order, handed out by queries whose starting points never go back: each
// position is passed over at most once, so all queries together cost the length of the list.
class ForwardList {
public:
    void append(qsizetype position) { m_positions.push_back(position); }
    // The first position at or after `from`, or -1.
    qsizetype firstFrom(qsizetype from)
    {
        while (m_next < m_positions.size() && m_positions[m_next] < from)
            ++m_next;
        return m_next < m_positions.size() ? m_positions[m_next] : -1;
    }

private:
    std::vector<qsizetype> m_positions;
    std::size_t m_next = 0;
};

// Text from the cloud may be long and deeply nested: the parser keeps its nesting on a stack of its
// own rather than the call stack, and finds every closing mark through tables made in one pass
// beforehand, so that the time it takes grows with the length of the text and no more. It reads the
// text once, left to right, so the queries into those tables only ever move forward.
class Parser {
public:
    explicit Parser(const QString& text) : m_text(text) { index(); }

    QList<Run> parse()
    {
        QList<Run> runs;
        QString plain;
        struct Frame {
            qsizetype to;       // where the styled range ends
            qsizetype resume;   // where the text goes on once it has ended
            Run style;
        };
        std::vector<Frame> frames{{m_text.size(), m_text.size(), Run{}}};
        const auto flush = [&] {
            if (plain.isEmpty())
                return;
            Run run = frames.back().style;
            run.text = plain;
            runs << run;
            plain.clear();
        };
        const auto open = [&](qsizetype to, qsizetype resume, Run style) {
            flush();
            frames.push_back({to, resume, std::move(style)});
        };
        qsizetype i = 0;
        while (true) {
            const qsizetype to = frames.back().to;
            if (i >= to) {
                flush();
                if (frames.size() == 1)
                    break;
                i = frames.back().resume;
                frames.pop_back();
                continue;
            }
            const Run& style = frames.back().style;
            const QChar c = m_text.at(i);
            if (c == u'\\' && i + 1 < to && isAsciiPunctuation(m_text.at(i + 1))) {
                plain += m_text.at(i + 1);
                i += 2;
                continue;
            }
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
                if (const std::optional<Link> link = findLink(i, to)) {
                    Run linked = style;
                    if (link->url)
                        linked.link = link->url;
                    open(link->labelEnd, link->end, std::move(linked));
                    ++i;
                    continue;
                }
            }
            if (c == u'<') {
                if (const std::optional<qsizetype> close = findAutolink(i, to)) {
                    flush();
                    Run linked = style;
                    linked.text = m_text.mid(i + 1, *close - i - 1);
                    linked.link = QUrl(linked.text, QUrl::StrictMode);
                    runs << linked;
                    i = *close + 1;
                    continue;
                }
            }
            if (c == u'*' || c == u'_' || c == u'~') {
                if (const std::optional<Emphasis> emphasis = findEmphasis(i, to)) {
                    Run nested = style;
                    if (c == u'~')
                        nested.strikethrough = true;
                    else if (emphasis->used == 2)
                        nested.strong = true;
                    else
                        nested.emphasis = true;
                    open(emphasis->close, emphasis->close + emphasis->used, std::move(nested));
                    i += emphasis->used;
                    continue;
                }
                const qsizetype length = runLength(i, to);
                plain += m_text.mid(i, length);
                i += length;
                continue;
            }
            plain += c;
            ++i;
        }
        return runs;
    }

private:
    struct Link {
        qsizetype labelEnd;       // the "]"
        qsizetype end;            // after the ")"
        std::optional<QUrl> url;  // only an active one
    };
    struct Emphasis {
        qsizetype used;    // markers that open, and close
        qsizetype close;   // where the closing markers start
    };

    static std::size_t markerIndex(QChar marker)
    {
        return marker == u'*' ? 0 : marker == u'_' ? 1 : 2;
    }

    // One pass: where each run of equal characters ends, which bracket and parenthesis close which,
    // and the runs that may close emphasis or a code span.
    void index()
    {
        const qsizetype size = m_text.size();
        m_runEnd.resize(size);
        m_runStart.resize(size);
        m_matching.assign(size, -1);
        for (qsizetype i = size - 1; i >= 0; --i)
            m_runEnd[i] = i + 1 < size && m_text.at(i + 1) == m_text.at(i) ? m_runEnd[i + 1] : i + 1;
        for (qsizetype i = 0; i < size; ++i) {
            m_runStart[i] = i > 0 && m_text.at(i - 1) == m_text.at(i) ? m_runStart[i - 1] : i;
            if (m_text.at(i) == u'>')
                m_closingAngles.append(i);
            if (isAsciiSpaceOrOpenAngle(m_text.at(i)))
                m_autolinkStops.append(i);
        }
        std::vector<qsizetype> brackets;
        std::vector<qsizetype> parentheses;
        for (qsizetype i = 0; i < size; ++i) {
            const QChar c = m_text.at(i);
            if (c == u'\\') {
                ++i;   // the escaped character closes and opens nothing
            } else if (c == u'[') {
                brackets.push_back(i);
            } else if (c == u']' && !brackets.empty()) {
                m_matching[brackets.back()] = i;
                brackets.pop_back();
            } else if (c == u'(') {
                parentheses.push_back(i);
            } else if (c == u')' && !parentheses.empty()) {
                m_matching[parentheses.back()] = i;
                parentheses.pop_back();
            }
        }
        for (qsizetype i = 0; i < size; i = m_runEnd[i]) {
            const QChar c = m_text.at(i);
            if (c == u'`') {
                m_backtickRuns[m_runEnd[i] - i].append(i);
            } else if ((c == u'*' || c == u'_' || c == u'~') && i > 0 && !m_text.at(i - 1).isSpace()) {
                m_closingRuns[markerIndex(c)][0].append(i);
                if (m_runEnd[i] - i >= 2)
                    m_closingRuns[markerIndex(c)][1].append(i);
            }
        }
    }

    qsizetype runLength(qsizetype at, qsizetype to) const { return std::min(m_runEnd[at], to) - at; }

    // The start of the first run of exactly `length` backticks in [from, to), a run cut short by `to`
    // counting as long as what lies before `to`; -1 when there is none.
    qsizetype findBacktickRun(qsizetype from, qsizetype to, qsizetype length)
    {
        const auto runs = m_backtickRuns.find(length);
        if (runs != m_backtickRuns.end()) {
            const qsizetype start = runs->second.firstFrom(from);
            if (start >= 0 && start < to)
                return start + length <= to ? start : -1;   // a run cut short by `to` is the last one
        }
        if (to > from && m_text.at(to - 1) == u'`') {
            const qsizetype start = m_runStart[to - 1];
            if (start >= from && m_runEnd[start] > to && to - start == length)
                return start;
        }
        return -1;
    }

    std::optional<Emphasis> findEmphasis(qsizetype at, qsizetype to)
    {
        const QChar marker = m_text.at(at);
        const qsizetype length = runLength(at, to);
        if (marker == u'~' && length < 2)
            return std::nullopt;
        const qsizetype used = length >= 2 ? 2 : 1;
        const qsizetype inner = at + used;
        if (inner >= to || m_text.at(inner).isSpace())
            return std::nullopt;
        if (marker == u'_' && at > 0 && m_text.at(at - 1).isLetterOrNumber())
            return std::nullopt;   // inside a word, as in snake_case
        // The closing run: as long as the opening one at least, after a character that is not a space;
        // its last characters close, so "***a***" nests.
        qsizetype from = inner + 1;
        if (from < to && m_text.at(from) == marker && m_text.at(from - 1) == marker) {
            const qsizetype rest = runLength(from, to);   // the rest of a run that began before
            if (rest >= used)
                return Emphasis{used, from + rest - used};
            from = m_runEnd[from];
        }
        const qsizetype start = m_closingRuns[markerIndex(marker)][used - 1].firstFrom(from);
        if (start < 0 || start >= to)
            return std::nullopt;
        const qsizetype found = runLength(start, to);
        if (found < used)
            return std::nullopt;   // cut short by the end of the range: nothing closes after it
        return Emphasis{used, start + found - used};
    }

    std::optional<Link> findLink(qsizetype at, qsizetype to) const
    {
        const qsizetype labelEnd = m_matching[at];
        if (labelEnd < 0 || labelEnd + 1 >= to || m_text.at(labelEnd + 1) != u'(')
            return std::nullopt;
        const qsizetype destinationEnd = m_matching[labelEnd + 1];
        if (destinationEnd < 0 || destinationEnd >= to)
            return std::nullopt;
        static const QRegularExpression space(QStringLiteral("\\s"));
        QString destination = m_text.mid(labelEnd + 2, destinationEnd - labelEnd - 2).trimmed();
        if (destination.startsWith(u'<') && destination.contains(u'>'))
            destination = destination.mid(1, destination.indexOf(u'>') - 1);
        else
            destination = destination.section(space, 0, 0);   // a title follows
        const QUrl url(destination, QUrl::StrictMode);
        return Link{labelEnd, destinationEnd + 1,
                    GatewayTermsMarkdown::isActiveLink(url) ? std::optional<QUrl>(url) : std::nullopt};
    }

    // The ">" that ends an autolink at `at`, when the address between is an active link.
    std::optional<qsizetype> findAutolink(qsizetype at, qsizetype to)
    {
        const qsizetype close = m_closingAngles.firstFrom(at + 1);
        if (close < 0 || close >= to || close == at + 1)
            return std::nullopt;
        const qsizetype stop = m_autolinkStops.firstFrom(at + 1);
        if (stop >= 0 && stop < close)
            return std::nullopt;   // a space or a "<" inside: a tag or plain text
        if (!GatewayTermsMarkdown::isActiveLink(QUrl(m_text.mid(at + 1, close - at - 1), QUrl::StrictMode)))
            return std::nullopt;   // a tag or another scheme: shown as typed
        return close;
    }

    const QString& m_text;
    std::vector<qsizetype> m_runEnd;     // where the run of equal characters at each position ends
    std::vector<qsizetype> m_runStart;   // where it starts
    std::vector<qsizetype> m_matching;   // for "[" and "(", the "]" or ")" that closes it; -1: none
    std::map<qsizetype, ForwardList> m_backtickRuns;        // by length
    std::array<std::array<ForwardList, 2>, 3> m_closingRuns;  // by marker, for one and for two
    ForwardList m_closingAngles;
    ForwardList m_autolinkStops;
};

} // namespace

namespace GatewayTermsMarkdown {

QList<Run> parse(const QString& text)
{
    Parser parser(text);
    QList<Run> runs = parser.parse();
    // Neighbours in one style read as one run.
    QList<Run> merged;
    for (Run& run : runs) {
        if (!merged.isEmpty()) {
            Run& last = merged.last();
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
    if (!url.isValid())
        return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("mailto"))
        return !url.path().isEmpty();
    return (scheme == QLatin1String("http") || scheme == QLatin1String("https")) && !url.host().isEmpty();
}

void render(QTextDocument& document, const QString& text, const QFont& font)
{
    document.clear();
    document.setDefaultFont(font);
    QTextCursor cursor(&document);
    // One edit: the document is laid out once, at its end. Each insertion on its own would lay out
    // the whole paragraph it grows again, and a long paragraph of many runs would take quadratic time.
    cursor.beginEditBlock();
    const QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    for (const Run& run : parse(text)) {
        QTextCharFormat format;
        format.setFont(font);
        if (run.code)
            format.setFontFamilies(fixed.families());
        format.setFontWeight(run.strong ? QFont::Bold : font.weight());
        format.setFontItalic(run.emphasis);
        format.setFontStrikeOut(run.strikethrough);
        if (run.link) {
            format.setAnchor(true);
            format.setAnchorHref(run.link->toString(QUrl::FullyEncoded));
            format.setFontUnderline(true);
            format.setForeground(GatewayColors::blue());
        }
        cursor.insertText(run.text, format);   // text, never markup
    }
    cursor.endEditBlock();
}

} // namespace GatewayTermsMarkdown
