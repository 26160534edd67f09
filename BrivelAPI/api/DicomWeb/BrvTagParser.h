#pragma once

#include "BrivelAPI/api/DicomWeb/BrvDicomTag.h"

#include <QJsonObject>
#include <QString>

#include <optional>

// Reads one attribute of a DICOM JSON object ({"<tag>": {"vr": ..., "Value": [...]}}), forgiving
// about anything missing or of another JSON type. Only the first value is ever read.
class BrvTagParser {
public:
    BrvTagParser() = delete;

    // The first value as text: a text unchanged; a person name's "Alphabetic" member with every "^"
    // replaced by one space; the empty text for anything else or when nothing is there.
    static QString getStringTag(const QJsonObject& object, BrvDicomTag tag);
    // The first value when it is a JSON number with an exact integer value; a text is never parsed.
    static std::optional<qint64> getIntTag(const QJsonObject& object, BrvDicomTag tag);
};
