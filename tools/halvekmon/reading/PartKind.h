// What kind of part a session is on, as far as the public interface shows it,
// and what follows from that: which vendor library answers its reads, whether
// its fans can be set, and what its identification strings hold.
#pragma once

#include <cstdint>
#include <string>

#include "tools/halvekmon/reading/Snapshot.h"

namespace halvekmon {

// From the device type; a PXI Express chassis is Stellaris-managed when it
// answers the fan setting, which only that device type does.
eManagement ReadManagement(uint32_t session, const tNumber& deviceType, bool controller);

bool FansSettable(eManagement management);

// "PXI Express chassis, Stellaris-managed (fans settable with --set)"
std::string ManagedKindText(const tPart& part);

// The table label of an attribute, by what it holds on this kind of part;
// empty when the table leaves the attribute out (it repeats another).
std::string AttributeLabel(const tAttribute& attribute, eManagement management);

// The vendor library behind the reads and writes of an opened part's
// readings; null when it cannot be told.
const char* PartLibrary(const tPart& part);

// Names the vendor library behind each read of an opened part.
void StampSources(tPart& part);

// The library the monitor lists the configured parts with.
const char* ConfigurationLibrarySource();

// The vendor libraries an open of a part of this configuration kind (a
// component kind of the PXI configuration library, 0 when not configured)
// goes through, in words.
std::string OpenSource(uint32_t configuredKind, bool network, bool controller);

}  // namespace halvekmon
