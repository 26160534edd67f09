#include "BrivelGateway/Upload/StoreUploadStopReason.h"

namespace StoreUpload {

const QList<StopReason>& StopReason::allCases()
{
    static const QList<StopReason> cases{authenticationRefused, termsRefused, cloudUnreachable, tokenRefused};
    return cases;
}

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
