#pragma once

#include "KorUtils/RawTextEnum.h"

// The names of two notifications the family's applications post and observe.
class KorNotificationNames : public RawTextEnum<KorNotificationNames> {
    Q_GADGET
public:
    enum Value { importFinished, servicesDidChanged };
    Q_ENUM(Value)
    constexpr KorNotificationNames(Value value) : RawTextEnum(value) {}   // NOLINT: implicit like a case
    static const char* rawText(Value value);   // "ImportFinished", "DCMNetServicesDidChange"

    QString notification() const { return rawValue(); }
};
