#pragma once

#include <QString>

// Forms a DICOM application entity title from free text.
class AETitleFormatter {
public:
    AETitleFormatter() = delete;

    // Letters (upper-cased) and digits of basic ASCII, and "-", "_", "." and inner spaces, at most
    // 16 characters; an empty text when none are left.
    static QString format(const QString& string);
};
