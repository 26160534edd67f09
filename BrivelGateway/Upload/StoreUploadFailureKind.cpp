/*
 * Maps each failure kind to the fixed snake_case text it is written as; the switch names every
 * enumerator, so only a value cast from outside the enum reaches the final return.
 */
#include "BrivelGateway/Upload/StoreUploadFailureKind.h"

namespace StoreUpload {

const char* FailureKind::rawText(Value value)
{
    switch (value) {
    case refusedForContent:
        return "refused_for_content";
    case authenticationRefused:
        return "authentication_refused";
    case termsRefused:
        return "terms_refused";
    case unreachable:
        return "unreachable";
    case notConfirmed:
        return "not_confirmed";
    case requestFailed:
        return "request_failed";
    case cancelled:
        return "cancelled";
    }
    return "";
}

} // namespace StoreUpload
