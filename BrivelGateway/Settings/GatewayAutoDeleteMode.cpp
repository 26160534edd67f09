/*
 * Gives each retention mode its raw text; a value outside the enum gets an empty string.
 */
#include "BrivelGateway/Settings/GatewayAutoDeleteMode.h"

const char* GatewayAutoDeleteMode::rawText(Value value)
{
    switch (value) {
    case never:
        return "never";
    case days:
        return "days";
    case months:
        return "months";
    }
    return "";
}
