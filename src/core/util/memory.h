#pragma once

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace Memory {

// After tens of megabytes were freed at once (a catalogue list, a guide, a player): glibc keeps freed
// heap for reuse in the arena of the thread that allocated it, so without this each reload would leave
// the program that much larger. Walks every arena: call it off the user-interface thread.
inline void handFreedBack()
{
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

} // namespace Memory
