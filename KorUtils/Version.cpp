/*
 * Builds the application's version label and orders dotted version texts. numbers() parses each
 * dot-separated part strictly as one to nine ASCII digits, and compare() walks the longer list,
 * reading missing numbers as 0.
 */
#include "KorUtils/Version.h"

#include "KorUtils/AppInfo.h"

#include <QList>

namespace {

std::optional<QList<qint64>> numbers(const QString& text)
{
    QList<qint64> parsed;
    for (const QStringView part : QStringView(text).split(u'.')) {
        // Nine digits keep each number below 10^9, far from qint64 overflow; an empty part rejects
        // "2..4" and a leading or trailing dot.
        if (part.isEmpty() || part.size() > 9)
            return std::nullopt;
        qint64 number = 0;
        for (const QChar digit : part) {
            if (digit < u'0' || digit > u'9')
                return std::nullopt;
            number = number * 10 + (digit.unicode() - u'0');
        }
        parsed << number;
    }
    return parsed;
}

} // namespace

QString Version::version()
{
    return QStringLiteral("v") + AppInfo::version() + QStringLiteral("(") + AppInfo::build() + QStringLiteral(")");
}

QString Version::systemName()
{
    return QStringLiteral("macOS");
}

std::optional<std::strong_ordering> Version::compare(const QString& left, const QString& right)
{
    const std::optional<QList<qint64>> leftNumbers = numbers(left);
    const std::optional<QList<qint64>> rightNumbers = numbers(right);
    if (!leftNumbers || !rightNumbers)
        return std::nullopt;
    for (qsizetype index = 0; index < std::max(leftNumbers->size(), rightNumbers->size()); ++index) {
        // "2.10" against "2.9.7": index 0 gives 2 = 2, index 1 gives 10 > 9, so greater is
        // returned. "2.4" against "2.4.0" reaches index 2 as 0 = 0 and ends equal.
        const std::strong_ordering order = leftNumbers->value(index, 0) <=> rightNumbers->value(index, 0);
        if (order != std::strong_ordering::equal)
            return order;
    }
    return std::strong_ordering::equal;
}
