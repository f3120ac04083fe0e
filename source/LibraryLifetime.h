// What the library does when it is attached to and detached from a process.
#pragma once

namespace nQXHALVEK100 {

// Creates the process-wide description database; false makes the library
// refuse to load.
bool AttachProcess();

// Destroys the description database.
void DetachProcess();

}  // namespace nQXHALVEK100
