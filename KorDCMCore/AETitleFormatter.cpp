/*
 * Cleans free text into an AE title by filtering, upper-casing and capping its characters.
 */
#include "KorDCMCore/AETitleFormatter.h"

namespace {

constexpr qsizetype maximumLength = 16;

bool isKept(QChar character)
{
    const char16_t unit = character.unicode();
    return (unit >= u'A' && unit <= u'Z') || (unit >= u'0' && unit <= u'9') || unit == u'-' || unit == u'_'
        || unit == u'.' || unit == u' ';
}

} // namespace

QString AETitleFormatter::format(const QString& string)
{
    QString title;
    for (const QChar character : string.trimmed()) {
        // Only ASCII is upper-cased; other characters then fail isKept and are dropped, so "  my
        // pacs-1! " becomes "MY PACS-1".
        const QChar upper = character.unicode() < 0x80 ? character.toUpper() : character;
        if (isKept(upper))
            title.append(upper);
    }
    // Spaces at either end carry no meaning in an AE title.
    return title.trimmed().left(maximumLength).trimmed();
}
