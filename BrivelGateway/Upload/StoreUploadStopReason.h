#pragma once

#include "KorUtils/RawTextEnum.h"

namespace StoreUpload {

// Why a run stopped before every waiting file was tried: a refusal that no other file of the run
// could get past. The files not sent stay waiting.
class StopReason : public RawTextEnum<StopReason> {
    Q_GADGET
public:
    enum Value {
        authenticationRefused,   // the cloud refused the token
        termsRefused,   // the account has the cloud's terms to accept
        cloudUnreachable,   // no reply, or server failures after the client's retries
        tokenRefused,   // the stored token is the one the cloud refused less than an hour ago: nothing sent
    };
    Q_ENUM(Value)

    constexpr StopReason(Value value) : RawTextEnum(value) {}   // NOLINT: implicit like a case
    constexpr Value value() const { return static_cast<Value>(index()); }

    static const char* rawText(Value value);
};

} // namespace StoreUpload
