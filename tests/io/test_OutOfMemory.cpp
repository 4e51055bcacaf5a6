// Out of memory where nothing catches it, on a thread of its own, ends the
// program with one line and exit 1; any other escaped exception still aborts.
#include "OutOfMemory.h"

#include <gtest/gtest.h>

#include <new>
#include <stdexcept>
#include <thread>

namespace {

TEST(OutOfMemoryDeathTest, BadAllocOnAThreadEndsWithOneLineAndExitOne)
{
    EXPECT_EXIT(
        {
            endOnOutOfMemory("program");
            std::thread([] { throw std::bad_alloc(); }).join();
        },
        testing::ExitedWithCode(1), "^program: out of memory\n$");
}

TEST(OutOfMemoryDeathTest, OtherExceptionsStillAbort)
{
    EXPECT_EXIT(
        {
            endOnOutOfMemory("program");
            std::thread([] { throw std::runtime_error("not memory"); }).join();
        },
        testing::KilledBySignal(SIGABRT), "");
}

} // namespace
