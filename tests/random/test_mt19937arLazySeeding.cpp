// A program of its own: the lazy seeding is visible only before the first
// seeding of the process, and every other random-source test seeds it.
#include "mt19937ar.h"

#include <gtest/gtest.h>

#include <random>

TEST(Mt19937arLazySeeding, FirstOutputWithoutSeedingUsesSeed5489)
{
    EXPECT_EQ(genrand_int32(), 3499211612u);

    // std::mt19937 defaults to the same seed; the rest of the stream must follow it.
    std::mt19937 reference;
    reference.discard(1);
    for (int i = 1; i < 2000; ++i)
        ASSERT_EQ(genrand_int32(), reference()) << "output " << i;
}
