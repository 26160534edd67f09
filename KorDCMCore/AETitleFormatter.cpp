#include "KorDCMCore/AETitleFormatter.h"

namespace {

constexpr qsizetype maximumLength = 16;

// DICOM's default character repertoire, printable part, which AE titles use without the backslash.
bool isAllowed(QChar character)
{
    return character.unicode() >= 0x20 && character.unicode() <= 0x7e && character != u'\\';
}

} // namespace

QString AETitleFormatter::format(const QString& string)
{
    // Compatibility decomposition splits "é" into "e" and an accent, and full-width letters into
    // plain ones, so that what is dropped below is only what has no plain form.
    QString title;
    for (const QChar character : string.normalized(QString::NormalizationForm_KD)) {
        if (isAllowed(character))
            title += character;
    }
    title = title.trimmed().left(maximumLength).trimmed();
    for (const QChar character : title) {
        if (character.isLetterOrNumber())
            return title;
    }
    return {};
}
