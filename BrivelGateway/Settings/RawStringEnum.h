#pragma once

// TODO(15): include KorUtils/RawTextEnum.h directly and derive from RawTextEnum
#include "KorUtils/RawTextEnum.h"

template <typename Derived>
class RawStringEnum : public RawTextEnum<Derived> {
protected:
    using RawTextEnum<Derived>::RawTextEnum;
};
