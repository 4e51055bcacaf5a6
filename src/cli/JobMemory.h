// How many jobs of a batch the memory holds: fewer threads, said once,
// rather than a batch that runs out of memory part way.
#pragma once

#include <string>

// Measured on photographs of 16 to 63 megapixels (Release): a robust run
// takes about 24.5 bytes a pixel of the picture in all, the picture read
// included, and each job beyond the first about 8.5 more, its own blurred
// copy of the picture while it finishes (doubles). Rounded up.
inline constexpr long long RobustRunBytesPerPixel = 25;
inline constexpr long long MatchedBlurJobBytesPerPixel = 9;
// What one job's thread reserves of the address space: its stack and the
// allocator's arena for it.
inline constexpr long long ThreadAddressSpaceBytes = 136LL << 20;

// Room left, in bytes; -1 where nothing bounds it.
struct MemoryRoom {
    long long physical = -1; // the system's available memory, or the cgroup's room if less
    long long addressSpace = -1; // RLIMIT_AS less what the process maps now
};

// What a batch's jobs cost beyond the picture already read.
struct JobMemoryCost {
    long long firstJob = 0;
    long long eachFurtherJob = 0; // 0: the jobs share everything large
};

MemoryRoom currentMemoryRoom();
// The cost for a batch whose runs finish on the matched blur, or not.
JobMemoryCost jobMemoryCost(bool matchedBlur, long long picturePixels);
// The most jobs, up to `jobs`, whose cost fits the room; at least 1.
int jobsWithinMemory(int jobs, const JobMemoryCost &cost, const MemoryRoom &room);
// One line for the lowered jobs, "" when they were not lowered.
std::string jobsLoweredNote(int asked, int kept, const JobMemoryCost &cost, long long picturePixels);
