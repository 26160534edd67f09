#pragma once

#include "BrivelAPI/Common/BrvHttpResponse.h"
#include "BrivelAPI/Common/BrvLogLevel.h"

#include <QString>

// The library's log of its requests, off until started: one console line per completed request
// with its method, host, path and status ("-" when no reply came), never its query, headers or body;
// a path segment that is a DICOM UID is written "{uid}", since it names a patient's images.
// At debug and info every request is written, at warn, error and fatal only those that failed (no
// reply, or a status outside 200 to 299), at off none. Any thread.
class BrvNetworkActivityLogger {
public:
    BrvNetworkActivityLogger() = delete;

    static void setLevel(BrvLogLevel level);
    static BrvLogLevel level();
    static void startLogging();
    static bool isLogging();

    // Called by the session for every request it completed.
    static void requestCompleted(const BrvHttpResponse& response);
    // The line of a completed request: "GET example.org /api/user/7 200", "GET example.org /studies/{uid} 404".
    static QString line(const BrvHttpResponse& response);
};
