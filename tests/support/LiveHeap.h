// Live heap bytes, for tests that show a long run or many resets keep nothing.
#pragma once

#include <cstddef>
#include <malloc.h>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define GAMATCH_HAS_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define GAMATCH_HAS_ASAN 1
#endif

#ifdef GAMATCH_HAS_ASAN
// The sanitizer runtime's own count; g++ ships no header that declares it.
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#endif

// Under AddressSanitizer the allocator's own count, since freed blocks sit
// in its quarantine and glibc never sees them; otherwise glibc's.
inline std::size_t liveHeapBytes()
{
#ifdef GAMATCH_HAS_ASAN
    return __sanitizer_get_current_allocated_bytes();
#else
    return mallinfo2().uordblks;
#endif
}
