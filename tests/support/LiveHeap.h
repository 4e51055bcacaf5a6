// Live heap bytes, for tests that show a long run or many resets keep nothing.
#pragma once

#include <algorithm>
#include <cstddef>
#include <malloc.h>
#include <vector>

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

// The live heap sampled at like points of a long test (after every round,
// or every hundred generations). How much a point keeps is the median step
// between samples: a block kept at every point shows in every step, while
// what Qt allocates once, at a moment that follows the machine's load (its
// threads and timers), shows in one step and does not move the median.
class HeapSteps {
public:
    void sample() { samples.push_back(static_cast<long long>(liveHeapBytes())); }

    long long medianStep() const
    {
        std::vector<long long> steps;
        for (std::size_t i = 1; i < samples.size(); ++i)
            steps.push_back(samples[i] - samples[i - 1]);
        if (steps.empty())
            return 0;
        std::nth_element(steps.begin(), steps.begin() + steps.size() / 2, steps.end());
        return steps[steps.size() / 2];
    }

    long long first() const { return samples.empty() ? 0 : samples.front(); }
    long long last() const { return samples.empty() ? 0 : samples.back(); }

private:
    std::vector<long long> samples;
};
