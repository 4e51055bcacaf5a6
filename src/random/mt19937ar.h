// The MT19937 random source with the reference implementation's operation
// names and behaviour. A generator is an object, so that searches on several
// threads each draw from their own; the module-level operations draw from
// the one process-wide generator, DefaultRandom.
#pragma once

#include <array>
#include <cstdint>

// Fixed key of the start-up seeding.
inline constexpr std::array<std::uint32_t, 4> DefaultKey{0x123, 0x234, 0x345, 0x456};

class MersenneTwister {
public:
    static constexpr int N = 624;

    constexpr MersenneTwister() = default;

    // Replaces the whole state by the seeding with s; the next output regenerates the block.
    void init_genrand(std::uint32_t s);
    // Replaces the whole state by the seeding with key[0 .. length - 1]; length must be at least 1.
    void init_by_array(const std::uint32_t key[], int length);
    // Next 32-bit output. Before any seeding the generator seeds itself with 5489.
    // Inline, as every gene of every generation draws: the call cost about as
    // much as the draw.
    std::uint32_t genrand_int32()
    {
        if (mti >= N)
            refill();
        std::uint32_t y = mt[mti++];
        y ^= (y >> 11);
        y ^= (y << 7) & 0x9D2C5680u;
        y ^= (y << 15) & 0xEFC60000u;
        y ^= (y >> 18);
        return y;
    }
    // Next output divided by 2^32: a Double in [0, 1), never 1.0; consumes one genrand_int32.
    double genrand_real2()
    {
        // 2^-32 is a power of two, so the product is exact.
        constexpr float twoToMinus32 = 1.0f / 4294967296.0f;
        return static_cast<double>(genrand_int32()) * static_cast<double>(twoToMinus32);
    }

private:
    // The next block of outputs, seeding first a generator never seeded.
    void refill();
    void regenerate();

    std::array<std::uint32_t, N> mt{};
    // N + 1 marks a generator that was never seeded.
    std::uint32_t mti = N + 1;
};

// The process-wide generator: seeded at start-up, drawn from by the window's search.
extern MersenneTwister DefaultRandom;

// The four operations on DefaultRandom.
void init_genrand(std::uint32_t s);
void init_by_array(const std::uint32_t key[], int length);
std::uint32_t genrand_int32();
double genrand_real2();

// Start step: seeds DefaultRandom with DefaultKey. Runs once per process; later calls do nothing.
void mt19937arStart();
