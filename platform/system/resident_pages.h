#pragma once

#include <cstddef>

namespace platform::system {

// Makes the pages of [data, data + size) resident and writable in one call instead of one fault
// per page; anonymous memory is offered huge pages first (`hugePages`), so a desktop image takes
// a few faults, not thousands. A hint: where the kernel cannot, false, and the pages fault in when
// written, as before. The contents are unchanged.
bool makePagesResident(void* data, std::size_t size, bool hugePages);

// The same in up to `parts` pieces side by side, one on this thread and the others on threads of
// their own, returning once all are in: most of the time is the kernel clearing fresh pages.
bool makePagesResidentInParts(void* data, std::size_t size, bool hugePages, int parts);

}  // namespace platform::system
