#pragma once

#include <QString>

class Version {
public:
    Version() = delete;

    // "v" + short version + "(" + build + ")", e.g. "v1.4.2(57)"; a missing key reads "Unknown".
    static QString version();
    // The platform name the cloud service knows this family's desktop applications by.
    static QString systemName();
};
