#include "JobMemory.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <limits>
#include <sstream>

namespace {

// The value of a /proc/meminfo line such as "MemAvailable:  123 kB", or -1.
long long meminfoBytes(const std::string &key)
{
    std::ifstream meminfo("/proc/meminfo");
    std::string name;
    long long kb = 0;
    std::string unit;
    while (meminfo >> name >> kb >> unit) {
        if (name == key + ":")
            return kb * 1024;
    }
    return -1;
}

// A cgroup v2 file holding a number or "max"; -1 for "max" or none.
long long cgroupNumber(const char *path)
{
    std::ifstream file(path);
    long long value = -1;
    return file >> value ? value : -1;
}

long long mappedBytes()
{
    std::ifstream statm("/proc/self/statm");
    long long pages = 0;
    return statm >> pages ? pages * sysconf(_SC_PAGESIZE) : 0;
}

long long lesserKnown(long long a, long long b)
{
    return a < 0 ? b : b < 0 ? a : std::min(a, b);
}

// Jobs beyond the first that `room` holds at `each` bytes apiece.
long long furtherJobs(long long room, long long first, long long each)
{
    if (room < 0)
        return std::numeric_limits<int>::max();
    return room <= first ? 0 : (room - first) / each;
}

std::string megabytes(long long bytes)
{
    return std::to_string((bytes + (1 << 19)) >> 20) + " MB";
}

} // namespace

MemoryRoom currentMemoryRoom()
{
    MemoryRoom room;
    const long long limit = cgroupNumber("/sys/fs/cgroup/memory.max");
    const long long used = cgroupNumber("/sys/fs/cgroup/memory.current");
    room.physical = lesserKnown(meminfoBytes("MemAvailable"), limit >= 0 && used >= 0 ? std::max(0LL, limit - used) : -1);
    rlimit space {};
    if (getrlimit(RLIMIT_AS, &space) == 0 && space.rlim_cur != RLIM_INFINITY)
        room.addressSpace = std::max(0LL, static_cast<long long>(space.rlim_cur) - mappedBytes());
    return room;
}

JobMemoryCost jobMemoryCost(bool matchedBlur, long long picturePixels)
{
    if (!matchedBlur)
        return {};
    // The picture read (4 bytes a pixel) is already in memory.
    return {(RobustRunBytesPerPixel - 4) * picturePixels, MatchedBlurJobBytesPerPixel * picturePixels};
}

int jobsWithinMemory(int jobs, const JobMemoryCost &cost, const MemoryRoom &room)
{
    if (cost.eachFurtherJob <= 0 || jobs <= 1)
        return std::max(1, jobs);
    const long long further = std::min(
        furtherJobs(room.physical, cost.firstJob, cost.eachFurtherJob),
        furtherJobs(room.addressSpace, cost.firstJob + ThreadAddressSpaceBytes,
                    cost.eachFurtherJob + ThreadAddressSpaceBytes));
    return static_cast<int>(std::clamp<long long>(1 + further, 1, jobs));
}

std::string jobsLoweredNote(int asked, int kept, const JobMemoryCost &cost, long long picturePixels)
{
    if (kept >= asked)
        return {};
    std::ostringstream note;
    note << "running " << kept << (kept == 1 ? " job" : " jobs") << ", not " << asked << ": the memory free holds no more (each job beyond the "
         << "first needs about " << megabytes(cost.eachFurtherJob) << " for this picture of "
         << std::lround(static_cast<double>(picturePixels) / 1e6) << " megapixels)";
    return note.str();
}
