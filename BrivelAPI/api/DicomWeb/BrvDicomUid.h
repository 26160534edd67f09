#pragma once

#include <QString>

// DICOM UIDs that go into a URL path: digits in components separated by single dots, nothing else.
class BrvDicomUid {
public:
    BrvDicomUid() = delete;

    static bool isValid(const QString& uid);
    // The UID unchanged; throws BrvHttpClientError invalidRequest for anything else, so nothing is sent.
    static QString checked(const QString& uid);
};
