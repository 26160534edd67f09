#pragma once

#include <QString>

#include <compare>
#include <optional>

class Version {
public:
    Version() = delete;

    // "v" + short version + "(" + build + ")", e.g. "v1.4.2(57)"; a missing key reads "Unknown".
    static QString version();
    // The platform name the cloud service knows this family's desktop applications by.
    static QString systemName();

    // Orders two version texts of decimal numbers joined by dots, number by number, a missing number
    // counting as 0 ("2.10" comes after "2.9.7", "2.4" equals "2.4.0"); none when either text is not
    // of that form (empty parts, signs, spaces, letters or numbers of more than nine digits).
    static std::optional<std::strong_ordering> compare(const QString& left, const QString& right);
};
