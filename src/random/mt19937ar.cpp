#include "mt19937ar.h"

namespace {

constexpr int N = MersenneTwister::N;
constexpr int M = 397;
constexpr std::uint32_t MatrixA = 0x9908B0DFu;
constexpr std::uint32_t UpperMask = 0x80000000u;
constexpr std::uint32_t LowerMask = 0x7FFFFFFFu;

bool started = false;

std::uint32_t twist(std::uint32_t upper, std::uint32_t lower, std::uint32_t ahead)
{
    const std::uint32_t y = (upper & UpperMask) | (lower & LowerMask);
    // MatrixA where y is odd, as the reference's table of {0, MatrixA} gives,
    // without a lookup, so that the compiler can twist several words at once.
    return ahead ^ (y >> 1) ^ ((0u - (y & 0x1u)) & MatrixA);
}

} // namespace

// Constant-initialised, so it is ready before any code of the program runs.
constinit MersenneTwister DefaultRandom;

void MersenneTwister::regenerate()
{
    // Two loops so that no index wraps inside a loop, as the reference does.
    int kk = 0;
    for (; kk < N - M; ++kk)
        mt[kk] = twist(mt[kk], mt[kk + 1], mt[kk + M]);
    // From here the word M ahead wraps to the front, which already holds new words: kk = 227 reads
    // mt[0]. The ascending order is therefore part of the sequence.
    for (; kk < N - 1; ++kk)
        mt[kk] = twist(mt[kk], mt[kk + 1], mt[kk + (M - N)]);
    mt[N - 1] = twist(mt[N - 1], mt[0], mt[M - 1]);
    mti = 0;
}

void MersenneTwister::init_genrand(std::uint32_t s)
{
    mt[0] = s;
    // The loop ends with mti at N, which marks the block as used up.
    for (mti = 1; mti < N; ++mti)
        mt[mti] = 1812433253u * (mt[mti - 1] ^ (mt[mti - 1] >> 30)) + mti;
}

void MersenneTwister::init_by_array(const std::uint32_t key[], int length)
{
    init_genrand(19650218u);
    std::uint32_t i = 1;
    std::uint32_t j = 0;
    const std::uint32_t keyLength = static_cast<std::uint32_t>(length);
    // Runs long enough to fill every state word and to use every key word; a shorter key is cycled
    // through.
    for (std::uint32_t k = (N > keyLength ? N : keyLength); k; --k) {
        mt[i] = (mt[i] ^ ((mt[i - 1] ^ (mt[i - 1] >> 30)) * 1664525u)) + key[j] + j;
        ++i;
        ++j;
        if (i >= N) {
            // Index 1 mixes in its predecessor mt[0], which must be the word just written at the
            // end.
            mt[0] = mt[N - 1];
            i = 1;
        }
        if (j >= keyLength)
            j = 0;
    }
    for (std::uint32_t k = N - 1; k; --k) {
        mt[i] = (mt[i] ^ ((mt[i - 1] ^ (mt[i - 1] >> 30)) * 1566083941u)) - i;
        ++i;
        if (i >= N) {
            mt[0] = mt[N - 1];
            i = 1;
        }
    }
    // Guarantees a state that is not all zero, from which only zeros would follow.
    mt[0] = 0x80000000u;
}

void MersenneTwister::refill()
{
    if (mti == N + 1)
        init_genrand(5489u);
    regenerate();
}

void init_genrand(std::uint32_t s)
{
    DefaultRandom.init_genrand(s);
}

void init_by_array(const std::uint32_t key[], int length)
{
    DefaultRandom.init_by_array(key, length);
}

std::uint32_t genrand_int32()
{
    return DefaultRandom.genrand_int32();
}

double genrand_real2()
{
    return DefaultRandom.genrand_real2();
}

void mt19937arStart()
{
    // Explicit seeding does not set this flag, so a first call made after it replaces that
    // seeding.
    if (started)
        return;
    started = true;
    DefaultRandom.init_by_array(DefaultKey.data(), static_cast<int>(DefaultKey.size()));
}
