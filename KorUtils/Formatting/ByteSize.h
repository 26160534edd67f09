#pragma once

#include <QObject>
#include <QString>

#include <optional>

// An amount of storage with its unit; units step by 1024.
struct ByteSize {
    Q_GADGET
public:
    enum class Unit { bytes, kilobytes, megabytes, gigabytes, terabytes };
    Q_ENUM(Unit)

    double value = 0;
    Unit unit = Unit::bytes;

    ByteSize(double value, Unit unit) : value(value), unit(unit) {}
    ByteSize(qint64 value, Unit unit) : value(static_cast<double>(value)), unit(unit) {}

    static QString rawValue(Unit unit);   // the case name
    static std::optional<Unit> unitFromRawValue(const QString& raw);
    static double factor(Unit unit);      // bytes per unit
    static QString symbol(Unit unit);     // "B", "KB", "MB", "GB", "TB"

    ByteSize converted(Unit target) const;
    // The amount as a byte count text with the unit that suits it ("512 bytes", "2 KB", "1.5 MB",
    // "3.25 GB"); "error" for an amount that is not a finite number.
    QString formatted() const;
    // The value itself with the unit's symbol: "1.50 MB".
    QString description() const;

    bool operator==(const ByteSize&) const = default;
};

// A size given in megabytes, written with the unit that suits it.
class FileSizeFormatter {
public:
    FileSizeFormatter() = delete;

    static constexpr double kilobytesInMegabyte = 1024.0;

    // Below 1: "%.0f KB"; below 1024: "%.1f MB"; otherwise "%.2f GB".
    static QString format(double sizeInMB);
};
