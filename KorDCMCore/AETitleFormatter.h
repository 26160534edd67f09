#pragma once

#include <QString>

// Forms a DICOM AE title from free text (a host name, what a user typed).
class AETitleFormatter {
public:
    AETitleFormatter() = delete;

    // Up to 16 characters of DICOM's default repertoire without the backslash: accents are
    // dropped from letters, other characters outside it are left out, and spaces at either end
    // are trimmed. Empty when no letter or digit remains. A valid AE title comes back unchanged.
    static QString format(const QString& string);
};
