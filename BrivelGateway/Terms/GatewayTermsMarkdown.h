#pragma once

#include <QList>
#include <QString>
#include <QUrl>

#include <optional>

class QFont;
class QTextDocument;

// The terms text as inline Markdown: strong, emphasis, strike-through, code spans, links and
// backslash escapes; no block syntax, and line breaks and spaces kept as they are. Markup that
// does not close is shown as the characters it is. HTML is never interpreted: tags are text.
// Only http, https and mailto links are active; a link of any other scheme is shown as its text.
namespace GatewayTermsMarkdown {

struct Run {
    QString text;
    bool strong = false;
    bool emphasis = false;
    bool strikethrough = false;
    bool code = false;
    std::optional<QUrl> link;   // only an active one
    bool operator==(const Run&) const = default;
};

QList<Run> parse(const QString& text);
// Whether a link to this address may be followed.
bool isActiveLink(const QUrl& url);
// Fills the document with the parsed text in the given font, as plain text runs with formats.
void render(QTextDocument& document, const QString& text, const QFont& font);

} // namespace GatewayTermsMarkdown
