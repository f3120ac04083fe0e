// How each reading stands against its limits, and the exit status that
// monitoring plugins expect from the whole look.
#pragma once

#include "tools/halvekmon/reading/Snapshot.h"

namespace halvekmon {

enum class eVerdict { kOk, kLow, kHigh, kFanStopped, kFanFailed, kUnreadable, kLimitUnreadable };

eVerdict Judge(const tReading& reading);
// "ok", "low", "high", "fan stopped", "fan failed", "unreadable", "limit unreadable"
const char* VerdictText(eVerdict verdict);

// A limit or threshold that was asked for and could not be read.
bool LimitUnreadable(const tNumber& limit);

// What one reading alone makes of the exit status: 0 ok (as for every reading
// that only informs), 1 a warning, unreadable or with a limit unreadable, 2 out
// of its limits or a fan stopped or failed.
int ReadingSeverity(const tReading& reading);

// An open that no device type took: the part exists in the configuration but
// is not monitored.
bool IsUnclaimed(int32_t openCode);

// Exit statuses, as monitoring plugins use them.
constexpr int kExitOk = 0;
constexpr int kExitWarning = 1;        // a reading or part could not be read or shown, or a warning
constexpr int kExitCritical = 2;       // a reading out of its limits, or a fan stopped or failed
constexpr int kExitNothingRead = 3;    // nothing at all could be read
constexpr int kExitUsage = 64;         // bad command line
constexpr int kExitCannotServe = 69;   // the exporter cannot listen on its address

int ExitStatus(const tSnapshot& snapshot);

}  // namespace halvekmon
