/*
 * Gives each terms action its exact wire text.
 */
#include "BrivelAPI/api/BrivelCloudTermsAPI/BrvBrivelCloudTermsAction.h"

const char* BrvBrivelCloudTermsAction::rawText(Value value)
{
    switch (value) {
    case accept:
        return "Accept";
    case decline:
        return "Decline";
    }
    // Values outside both cases get empty text.
    return "";
}
