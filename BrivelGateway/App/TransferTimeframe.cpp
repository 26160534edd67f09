/*
 * Maps each chart timeframe to its bucket width in seconds, its default bucket count and its raw
 * text. Width times count gives the span: 300 s × 12 is one hour, 900 s × 16 is four hours, and
 * 21600 s × 28 is seven days.
 */
#include "BrivelGateway/App/TransferTimeframe.h"

qint64 TransferTimeframe::secondsPerBucket() const
{
    switch (value()) {
    case oneHour:
        return 300;
    case fourHours:
        return 900;
    case oneDay:
        return 3600;
    case oneWeek:
        return 21600;
    case oneMonth:
        return 86400;
    }
    // A value outside the enum falls back to the oneDay width.
    return 3600;
}

int TransferTimeframe::defaultBucketCount() const
{
    switch (value()) {
    case oneHour:
        return 12;
    case fourHours:
        return 16;
    case oneDay:
        return 24;
    case oneWeek:
        return 28;
    case oneMonth:
        return 30;
    }
    return 24;
}

const char* TransferTimeframe::rawText(Value value)
{
    switch (value) {
    case oneHour:
        return "oneHour";
    case fourHours:
        return "fourHours";
    case oneDay:
        return "oneDay";
    case oneWeek:
        return "oneWeek";
    case oneMonth:
        return "oneMonth";
    }
    return "";
}
