/*
 * Converts and writes amounts of storage. The unit names, symbols and byte factors (powers of
 * 1024) sit in fixed switches, and the other methods build on them. converted() goes through a
 * byte count. formatted() picks the unit from the amount's size in bytes, whatever unit it was
 * given in. description() keeps the amount's own unit. FileSizeFormatter starts from megabytes
 * instead.
 */
#include "KorUtils/Formatting/ByteSize.h"

#include "KorUtils/MetaEnumCases.h"

#include <QLocale>

#include <cmath>

QString ByteSize::rawValue(Unit unit)
{
    switch (unit) {
    case Unit::bytes: return QStringLiteral("bytes");
    case Unit::kilobytes: return QStringLiteral("kilobytes");
    case Unit::megabytes: return QStringLiteral("megabytes");
    case Unit::gigabytes: return QStringLiteral("gigabytes");
    case Unit::terabytes: return QStringLiteral("terabytes");
    }
    return {};
}

// Compares the text with rawValue() of each case that metaEnumCases yields, exactly and
// case-sensitively: "megabytes" gives megabytes, while "MB" or "Megabytes" gives none.
std::optional<ByteSize::Unit> ByteSize::unitFromRawValue(const QString& raw)
{
    for (const Unit unit : metaEnumCases<Unit>()) {
        if (rawValue(unit) == raw)
            return unit;
    }
    return std::nullopt;
}

double ByteSize::factor(Unit unit)
{
    switch (unit) {
    case Unit::bytes: return 1.0;
    case Unit::kilobytes: return 1024.0;
    case Unit::megabytes: return 1048576.0;
    case Unit::gigabytes: return 1073741824.0;
    case Unit::terabytes: return 1099511627776.0;
    }
    // Reached only by a value outside the enum's cases; 1.0 counts such an amount as bytes.
    return 1.0;
}

QString ByteSize::symbol(Unit unit)
{
    switch (unit) {
    case Unit::bytes: return QStringLiteral("B");
    case Unit::kilobytes: return QStringLiteral("KB");
    case Unit::megabytes: return QStringLiteral("MB");
    case Unit::gigabytes: return QStringLiteral("GB");
    case Unit::terabytes: return QStringLiteral("TB");
    }
    return {};
}

ByteSize ByteSize::converted(Unit target) const
{
    // Goes through bytes: 1.5 gigabytes to megabytes is 1.5 × 1073741824 / 1048576 = 1536.
    return ByteSize(value * factor(unit) / factor(target), target);
}

QString ByteSize::formatted() const
{
    const double bytes = value * factor(unit);
    if (!std::isfinite(bytes))
        return QStringLiteral("error");
    const QLocale locale;
    // The unit is chosen by size alone, so a negative amount such as -2048 bytes reads "-2 KB".
    const double magnitude = std::fabs(bytes);
    if (magnitude < 1024.0) {
        const QString count = locale.toString(bytes, 'f', 0);
        return count + (magnitude == 1.0 ? QStringLiteral(" byte") : QStringLiteral(" bytes"));
    }
    // Fewer decimals for the small units, as byte counts are usually shown.
    const struct { Unit unit; int decimals; } steps[] = {
        {Unit::terabytes, 2}, {Unit::gigabytes, 2}, {Unit::megabytes, 1}, {Unit::kilobytes, 0}};
    for (const auto& step : steps) {
        // Steps run largest first, and kilobytes takes whatever is left, which here is at least
        // 1024 bytes. Example: 1536 kilobytes is 1572864 bytes, below a gigabyte but at least a
        // megabyte, so the megabyte step applies and gives "1.5 MB".
        if (magnitude >= factor(step.unit) || step.unit == Unit::kilobytes) {
            QString number = locale.toString(bytes / factor(step.unit), 'f', step.decimals);
            if (step.decimals > 0) {
                // "2.0 MB" reads "2 MB"; "1.50 GB" reads "1.5 GB".
                const QString point = locale.decimalPoint();
                while (number.endsWith(QLatin1Char('0')) && number.contains(point))
                    number.chop(1);
                if (number.endsWith(point))
                    number.chop(point.size());
            }
            return number + QLatin1Char(' ') + symbol(step.unit);
        }
    }
    return QStringLiteral("error");
}

QString ByteSize::description() const
{
    return QString::asprintf("%.2f ", value) + symbol(unit);
}

QString FileSizeFormatter::format(double sizeInMB)
{
    // 0.5 gives "512 KB"; 2048 gives "2.00 GB", since the GB step divides by 1024 once more.
    if (sizeInMB < 1)
        return QString::asprintf("%.0f KB", sizeInMB * kilobytesInMegabyte);
    if (sizeInMB < 1024)
        return QString::asprintf("%.1f MB", sizeInMB);
    return QString::asprintf("%.2f GB", sizeInMB / kilobytesInMegabyte);
}
