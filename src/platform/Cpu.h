// Processor hints for hot loops, behind one facade so that the code above needs no #if. Each is
// a hint only: where the target has no such instruction it does the plainest equivalent.
#pragma once

#include <thread>

// A short pause, about a microsecond, of a thread that waits for another without sleeping:
// pause instructions where the processor has them (they tell it that the loop spins, so that it
// leaves the core to its sibling thread and does not mispredict the loop's end), else a yield.
inline void SpinPause() {
#if defined(__x86_64__) || defined(__i386__)
  for (int I = 0; I < 32; ++I)
    __builtin_ia32_pause();
#else
  std::this_thread::yield();
#endif
}

// Starts loading the memory at Address into the cache, for a read that follows soon.
inline void PrefetchForRead(const void* Address) {
#if defined(__GNUC__)
  __builtin_prefetch(Address);
#else
  (void)Address;
#endif
}
