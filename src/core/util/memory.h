#pragma once

namespace Memory {

// Before the first thread: big blocks (a list's records, a guide's arrays, a parse's buffers) always get
// pages of their own, handed back whole when freed. glibc otherwise raises its threshold for that to the
// size of each big block freed, up to 32 MB, so that later lists and guides landed inside the arenas,
// between small long-lived allocations, and the holes they left when freed stayed resident: some 50 MB
// of a program with a provider's full catalogue loaded. And the threads share at most eight arenas.
void configureAllocator();

// From this size on, a block has pages of its own: the part of it never written is not resident.
inline constexpr unsigned long kOwnPagesFrom = 256 * 1024;

// Fits a vector (or string) to its size only when it is small: a big one's room beyond its size was
// never written, so it is not resident, and fitting would copy it, adding its size to the peak.
template<typename V> void fitIfSmall(V &v)
{
    if (v.capacity() * sizeof(typename V::value_type) < kOwnPagesFrom) v.shrink_to_fit();
}

// After tens of megabytes were freed (a catalogue list, a guide, a player, the work of opening a
// screen): glibc keeps freed heap for reuse in the arena of the thread that freed it, so without a hand
// back each reload would leave the program that much larger. Handing it back walks every arena under
// its lock, the user-interface thread's too: with a provider's catalogue loaded that held the thread's
// allocations up for 50 ms and more. So it runs once nothing asked for it for five seconds (a screen
// being opened asks again and again), at the latest fifteen seconds after the first ask (channels zapped
// one after another never leave five quiet seconds), on a pool thread. Callable from any thread; without
// an application object it does nothing.
void handBackSoon();

} // namespace Memory
