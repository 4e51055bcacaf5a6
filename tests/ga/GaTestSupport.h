// Helpers shared by the genetic algorithm core's tests: a genotype class that
// counts its live instances, a reference stream that predicts the
// process-wide generator's draws, and small gene utilities.
#pragma once

#include "PopulationState.h"
#include "SimpleGaCore.h"
#include "mt19937ar.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <random>
#include <vector>

using Genes = std::array<std::uint8_t, MaxGeneLength>;

// Fitness is the share of ones, shifted so that it is never 0: a roulette
// sum of a population of these is always positive.
class CountedGenoType : public TGenoType {
public:
    explicit CountedGenoType(GaContext &context = DefaultGa)
        : TGenoType(context)
    {
        ++live;
    }
    ~CountedGenoType() override { --live; }

    double Evaluate() override
    {
        int ones = 0;
        const int length = GetGeneLength();
        for (int i = 0; i < length; ++i)
            ones += FGenes[i] == 1 ? 1 : 0;
        FFitness = static_cast<double>(ones + 1) / static_cast<double>(length + 1);
        return FFitness;
    }

    static inline int live = 0;
};

inline std::unique_ptr<TPopulation> makeCountedPopulation()
{
    return std::make_unique<TPopulation>(createGenoType<CountedGenoType>);
}

// std::mt19937 seeded with s gives the outputs of init_genrand(s); this
// mirrors the draws the core is expected to make, one output per draw.
class ReferenceStream {
public:
    explicit ReferenceStream(std::uint32_t seed) : engine(seed) {}

    std::uint32_t next() { return engine(); }
    double real() { return std::ldexp(static_cast<double>(engine()), -32); }
    int bit() { return engine() <= 0x7FFFFFFFu ? 1 : 0; }
    std::uint32_t below(std::uint32_t n) { return engine() % n; }
    void skip(unsigned long long count) { engine.discard(count); }

private:
    std::mt19937 engine;
};

// Seeds both the process-wide generator and a reference with the same seed.
inline ReferenceStream seedBoth(std::uint32_t seed)
{
    init_genrand(seed);
    return ReferenceStream(seed);
}

// Both streams have consumed the same number of outputs when their next
// outputs agree (a coincidence is a 2^-32 event).
inline void expectInStep(ReferenceStream &reference)
{
    EXPECT_EQ(genrand_int32(), reference.next()) << "the code made another number of draws than expected";
}

// The smallest seed whose reference stream satisfies `wanted`; used to force
// the cut positions an operator draws.
template <class Predicate>
std::uint32_t findSeed(Predicate wanted)
{
    for (std::uint32_t seed = 1; seed < 10'000'000u; ++seed) {
        ReferenceStream stream(seed);
        if (wanted(stream))
            return seed;
    }
    ADD_FAILURE() << "no seed found";
    return 0;
}

inline void setGenes(TGenoType &genoType, std::initializer_list<int> genes)
{
    int i = 0;
    for (int gene : genes)
        genoType.FGenes[static_cast<std::size_t>(i++)] = static_cast<std::uint8_t>(gene);
}

// Settings for a test; asserts that they took effect.
inline void useSettings(int populationSize, int geneLength)
{
    ASSERT_EQ(SetPopulationSize(populationSize), populationSize);
    ASSERT_EQ(SetGeneLength(geneLength), geneLength);
}


