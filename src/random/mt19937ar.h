// The process-wide MT19937 random source: one generator state shared by every
// user, with the reference implementation's operation names and behaviour.
#pragma once

#include <array>
#include <cstdint>

// Fixed key of the start-up seeding.
inline constexpr std::array<std::uint32_t, 4> DefaultKey{0x123, 0x234, 0x345, 0x456};

// Replaces the whole state by the seeding with s; the next output regenerates the block.
void init_genrand(std::uint32_t s);

// Replaces the whole state by the seeding with key[0 .. length - 1]; length must be at least 1.
void init_by_array(const std::uint32_t key[], int length);

// Next 32-bit output. Before any seeding the generator seeds itself with 5489.
std::uint32_t genrand_int32();

// Next output divided by 2^32: a Double in [0, 1), never 1.0; consumes one genrand_int32.
double genrand_real2();

// Start step: seeds with DefaultKey. Runs once per process; later calls do nothing.
void mt19937arStart();
