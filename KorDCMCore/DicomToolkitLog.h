#pragma once

#include "KorDCMCore/LogLineLimiter.h"

// DCMTK's own diagnostics, for the whole process. Left alone, the toolkit writes a warning to standard
// error for every odd element it meets, without bound: a hostile file of a few megabytes turns into
// hundreds of megabytes of output. setUp() sends every DCMTK logger, at warning level and above,
// through one appender that writes to Log within the limits below.
class DicomToolkitLog {
public:
    DicomToolkitLog() = delete;

    static constexpr LogLineLimiter::Limits limits{.linesPerSecond = 20, .linesPerProcess = 2000, .longestLine = 400};

    // Call once at start; every entry into DCMTK of ours calls it too, so a caller that forgot is
    // covered before the toolkit says anything. Any thread, any number of times.
    static void setUp();
};
