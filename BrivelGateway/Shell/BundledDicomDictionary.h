#pragma once

#include <QString>

#include <optional>

// The DICOM data dictionary that ships with the application, "dicom.dic" in its data folder. Without
// one the toolkit's built-in dictionary serves.
class BundledDicomDictionary {
public:
    BundledDicomDictionary() = delete;

    inline static const QString fileName = QStringLiteral("dicom.dic");

    // The dictionary's path, when the application's data folders hold one.
    static std::optional<QString> path();
    // Points DCMDICTPATH at the bundled dictionary, replacing an inherited value; leaves the environment
    // as it is when there is none. Call it before any thread starts: the environment is not thread-safe.
    static void use();
};
