/*
 * Maps each outcome to the raw text the log writes, which is its case name except for inProgress.
 */
#include "BrivelGateway/Log/GatewayLogOutcome.h"

const char* GatewayLogOutcome::rawText(Value value)
{
    switch (value) {
    case started:
        return "started";
    case succeeded:
        return "succeeded";
    case failed:
        return "failed";
    case completed:
        return "completed";
    case skipped:
        return "skipped";
    case queued:
        return "queued";
    case inProgress:
        // Written in snake case, unlike the spelling of the case.
        return "in_progress";
    }
    return "";
}
