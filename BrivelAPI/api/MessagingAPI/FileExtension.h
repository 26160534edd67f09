#pragma once

#include "KorUtils/RawTextEnum.h"

#include <QString>

// The kind of a chat attachment, sent as its extension with the leading point (".pdf").
class FileExtension : public RawTextEnum<FileExtension> {
    Q_GADGET
public:
    enum Value { pdf, png, jpg, jpeg, txt, dcm };
    Q_ENUM(Value)

    constexpr FileExtension(Value value) : RawTextEnum(value) {}   // NOLINT: implicit like a case
    constexpr Value value() const { return static_cast<Value>(index()); }

    // The symbol that shows the kind: "doc.text" for a PDF, "doc" for every other kind.
    QString iconName() const;

    static const char* rawText(Value value);
};
