/*
 * Maps each list mode to the text the service expects; a value outside the cases gives empty text.
 */
#include "BrivelAPI/Common/BrvNetworkMagicLinkListMode.h"

const char* BrvNetworkMagicLinkListMode::rawText(Value value)
{
    switch (value) {
    case sent:
        return "Sent";
    case received:
        return "Received";
    case both:
        return "Both";
    }
    return "";
}
