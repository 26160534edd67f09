#pragma once

#include "KorUtils/RawTextEnum.h"

namespace StoreUpload {

// How the candidates of one run iteration are uploaded.
class ExecutionMode : public RawTextEnum<ExecutionMode> {
    Q_GADGET
public:
    enum Value {
        single,   // one after another, one file per request
        parallelFile,   // up to maxConcurrent at once, one file per request
        parallelBatch,   // up to maxConcurrent chunks at once, one multipart request per chunk
    };
    Q_ENUM(Value)

    constexpr ExecutionMode(Value value) : RawTextEnum(value) {}   // NOLINT: implicit like a case
    constexpr Value value() const { return static_cast<Value>(index()); }

    static const char* rawText(Value value);
};

} // namespace StoreUpload
