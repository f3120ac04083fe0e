// How each reading stands against its limits, and the exit status that
// monitoring plugins expect from the whole look.
#pragma once

#include "tools/halvekmon/Snapshot.h"

namespace halvekmon {

enum class eVerdict { kOk, kLow, kHigh, kFanStopped, kFanFailed, kUnreadable, kLimitUnreadable };

eVerdict Judge(const tReading& reading);
// "ok", "low", "high", "fan stopped", "fan failed", "unreadable", "limit unreadable"
const char* VerdictText(eVerdict verdict);

// A limit or threshold that was asked for and could not be read.
bool LimitUnreadable(const tNumber& limit);

// An open that no device type took: the part exists in the configuration but
// is not monitored.
bool IsUnclaimed(int32_t openCode);

// Exit statuses, as monitoring plugins use them.
constexpr int kExitOk = 0;
constexpr int kExitWarning = 1;        // a reading or part could not be read, or a warning
constexpr int kExitCritical = 2;       // a reading out of its limits, or a fan stopped or failed
constexpr int kExitNothingRead = 3;    // nothing at all could be read
constexpr int kExitUsage = 64;         // bad command line

int ExitStatus(const tSnapshot& snapshot);

}  // namespace halvekmon
