#pragma once

#include "KorUtils/RawTextEnum.h"

// The names of two notifications the family's applications post and observe.
class KorNotificationNames : public RawTextEnum<KorNotificationNames> {
public:
    enum Value { importFinished, servicesDidChanged };
    constexpr KorNotificationNames(Value value) : RawTextEnum(value) {}   // NOLINT: implicit like a case
    static const char* rawText(Value value);   // "ImportFinished", "DCMNetServicesDidChange"
    static const QList<KorNotificationNames>& allCases();

    QString notification() const { return rawValue(); }
};
