/*
 * Maps each stop reason to the lowercase raw text that the run summary logs under "stop_reason".
 */
#include "BrivelGateway/Upload/StoreUploadStopReason.h"

namespace StoreUpload {

const char* StopReason::rawText(Value value)
{
    switch (value) {
    case authenticationRefused:
        return "authentication_refused";
    case termsRefused:
        return "terms_refused";
    case cloudUnreachable:
        return "cloud_unreachable";
    case tokenRefused:
        return "token_refused";
    }
    return "";
}

} // namespace StoreUpload
