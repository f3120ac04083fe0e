// When a part is up, down or not monitored, decided here for every mode and
// every format.
//
// A monitored part is down in a pass when it cannot be opened, gives no
// answer in time, or is lost while it is read: none of its readings could be
// read, or a read answered a code that says the part cannot be reached or its
// session is no longer valid. A lost part's session is closed, so that the
// next pass opens it afresh; it stays down while that open fails, and is up
// again as soon as it answers. A part whose readings fail only in part stays
// up, with those readings unreadable.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "tools/halvekmon/reading/Snapshot.h"

namespace halvekmon {

enum class ePartState { kUp, kDown, kNotMonitored };

ePartState StateOf(const tPart& part);

// "up", "down", "not_monitored"
const char* StateName(ePartState state);

// QXHALVEK_ERROR_UNKNOWN_SESSION and QXHALVEK_ERROR_DEVICE_REMOVED: a read
// that answers one of them says the part is gone, whatever the others say.
bool SaysPartIsLost(int32_t code);

// How an opened part was lost in a pass: the code of the read that lost it,
// the vendor library behind that read, and the rule that decided it.
struct tLoss {
  int32_t code;
  const char* source;
  const char* reason;
};

// Nothing when the opened part, as read in this pass, is still up.
std::optional<tLoss> LossOf(const tPart& part);

// Makes a part lost: what it read is dropped (none of it stands for the
// part any more), and the loss's code and library become the part's.
void MarkLost(tPart& part, const tLoss& loss);

// Why a part is not up, in words: "no answer in time" with the text and code
// of QXHALVEK_ERROR_TIMEOUT, "cannot open: ..." with the open's code, or the
// reason it was lost ("none of its readings could be read: ...") with the
// code it was lost with.
std::string DownText(const tPart& part);

// The library that returned the code a part is down with: the vendor
// libraries it may come from for a code outside the public header, else
// "qxhalvek"; empty when the part is up or gave no answer.
std::string DownLibrary(const tPart& part);

}  // namespace halvekmon
