#pragma once

#include "KorUtils/RawTextEnum.h"

namespace StoreUpload {

// Why an upload did not store a file. The run stops at the kinds no other file can get past
// (UploadFailure::stopReason()); the others are recorded as failed.
class FailureKind : public RawTextEnum<FailureKind> {
    Q_GADGET
public:
    enum Value {
        refusedForContent,   // the cloud refused the file's instances: listed as failed, or a 409
        authenticationRefused,   // 401: the token was refused
        termsRefused,   // the account has the cloud's terms to accept first
        unreachable,   // no reply, refused trust, or a server failure after the client's retries
        notConfirmed,   // the reply neither stored nor refused the file's instances
        requestFailed,   // any other failure of the request
        cancelled,   // the run's requests were cancelled
    };
    Q_ENUM(Value)

    constexpr FailureKind(Value value) : RawTextEnum(value) {}   // NOLINT: implicit like a case
    constexpr Value value() const { return static_cast<Value>(index()); }

    static const char* rawText(Value value);
};

} // namespace StoreUpload
