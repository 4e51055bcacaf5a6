// Seeds whose init_genrand stream reaches a chosen 32-bit output, found once by
// an exhaustive search. Tests use them to put an exact edge value in front of
// the code under test instead of hoping a random stream meets it.
#pragma once

#include "mt19937ar.h"

#include <cstdint>

struct SeededOutput {
    std::uint32_t seed;
    int skip;            // outputs drawn before the wanted one
    std::uint32_t value; // the output that follows them
};

inline constexpr SeededOutput OutputZero{7603642u, 141, 0x00000000u};
inline constexpr SeededOutput OutputTopBitClearMax{8532272u, 222, 0x7FFFFFFFu};
inline constexpr SeededOutput OutputTopBitOnly{8300167u, 288, 0x80000000u};
inline constexpr SeededOutput OutputAllOnes{5751081u, 281, 0xFFFFFFFFu};

// Seeds the process-wide generator so that its output after `before` more
// draws is `output.value`; `before` must not exceed `output.skip`.
inline void seedToReach(const SeededOutput &output, int before = 0)
{
    init_genrand(output.seed);
    for (int i = 0; i < output.skip - before; ++i)
        genrand_int32();
}
