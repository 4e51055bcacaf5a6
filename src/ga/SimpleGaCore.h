// A small, problem-independent genetic algorithm: process-wide settings,
// genotypes of one gene per byte with Gray decoding, the crossover and
// mutation operators, and the population with its generation cycle.
// Every random decision comes from the process-wide MT19937 source.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

inline constexpr int MaxPopulationSize = 200;
inline constexpr int MaxGeneLength = 50;

namespace gaSettings {
inline int populationSize = 200;
inline int geneLength = 50;
} // namespace gaSettings

// Read-only views of the settings; only the setters below change them.
inline const int &PopulationSize = gaSettings::populationSize;
inline const int &GeneLength = gaSettings::geneLength;

// Accept 0..MaxPopulationSize (resp. 0..MaxGeneLength); other values are
// ignored. Both return the setting in force afterwards.
int SetPopulationSize(int value);
int SetGeneLength(int value);

// The next 32-bit output modulo n, both unsigned; n must be at least 1.
std::uint32_t RandomBelow(std::uint32_t n);
// 1 when the next 32-bit output has its top bit clear, else 0.
int RandomBit();

// Milliseconds since the system started, as a 32-bit count that wraps.
std::uint32_t TickCount();

// The key of the last clock reseeding: {tick count, day, tick count, day}.
inline std::array<std::uint32_t, 4> ClockKey{};

// Fills ClockKey with {tickCount, dayNumber, tickCount, dayNumber} and
// reseeds the random source with it. A seeded run passes {S, 0}.
void ReseedWithClockKey(std::uint32_t tickCount, std::uint32_t dayNumber);

// Start step: reseeds from the milliseconds since boot and the local day
// number counted from 30 December 1899. Runs once; later calls do nothing.
void SimpleGaCoreStart();

class TGenoType {
public:
    // Draws RandomBit for genes 0 .. GeneLength - 1 in order; all else zero.
    TGenoType();
    virtual ~TGenoType() = default;
    TGenoType(const TGenoType &) = delete;
    TGenoType &operator=(const TGenoType &) = delete;

    // Copies all MaxGeneLength genes and the fitness; FDecoded stays. Returns *this.
    virtual TGenoType &CopyFrom(const TGenoType &source);
    // "[GC]:" then each gene as two hex digits, a blank after every 8th.
    virtual std::string ToText() const;
    // Computes the fitness from the genes, stores it in FFitness and returns it.
    virtual double Evaluate() = 0;

    double Fitness() const { return FFitness; }
    int GetGeneLength() const { return GeneLength; }
    // Copies the genes into FDecoded and Gray-decodes `groups` groups of
    // `bitsPerGroup` bits, most significant first. groups * bitsPerGroup <= 50.
    void DecodeGray(int groups, int bitsPerGroup);

    std::array<std::uint8_t, MaxGeneLength> FGenes{};
    double FFitness = 0.0;
    std::array<std::uint8_t, MaxGeneLength> FDecoded{};
};

// Creates a genotype of one class through the base construction.
using TGenoTypeClass = std::unique_ptr<TGenoType> (*)();

template <class GenoType>
std::unique_ptr<TGenoType> createGenoType()
{
    return std::make_unique<GenoType>();
}

// Exchange genes in place; fitness values are left as they were.
void OnePointCrossover(TGenoType &a, TGenoType &b);
void TwoPointCrossover(TGenoType &a, TGenoType &b);
void UniformCrossover(TGenoType &a, TGenoType &b);
// One genrand_real2 per gene; a draw r <= rate flips the gene.
void BitFlipMutation(TGenoType &g, double rate);

enum TCrossoverKind : std::uint8_t { ckOnePoint = 0, ckTwoPoint = 1, ckUniform = 2 };

class TPopulation {
public:
    // Creates the elite at once, drawing GeneLength bits as any new genotype does.
    explicit TPopulation(TGenoTypeClass genoTypeClass);
    TPopulation(const TPopulation &) = delete;
    TPopulation &operator=(const TPopulation &) = delete;

    // Frees the individuals, sets both settings (out-of-range values are
    // ignored) and creates PopulationSize new, unevaluated genotypes.
    void Initialize(int aPopulationSize, int aGeneLength);
    void Clear();

    void SelectRoulette();
    void Crossover(TCrossoverKind kind, double rate);
    void Mutate(double rate);
    void EvaluateAll();
    // The best individual (ties to the highest position); the elite becomes
    // a copy of it. nullptr, elite unchanged, when PopulationSize is 0.
    TGenoType *FindBest();
    // The worst individual (ties to the highest position); nullptr when empty.
    TGenoType *FindWorst();
    void RestoreElite();
    TGenoType *EvaluateAndFindBest();
    void NextGeneration(TCrossoverKind kind, bool elitist, double crossRate, double mutationRate);

    // Throws std::out_of_range outside the list.
    TGenoType &Items(int index) const { return *FItems.at(static_cast<std::size_t>(index)); }
    // The PopulationSize setting, not the number of individuals held.
    int Count() const { return PopulationSize; }
    const TGenoType &Elite() const { return *FElite; }

private:
    std::unique_ptr<TGenoType> createIndividual() const { return FGenoTypeClass(); }
    TGenoType &previousItem(int index) const { return *FPrevItems.at(static_cast<std::size_t>(index)); }

    TGenoTypeClass FGenoTypeClass;
    std::vector<std::unique_ptr<TGenoType>> FItems;
    // Holds the previous generation during SelectRoulette only.
    std::vector<std::unique_ptr<TGenoType>> FPrevItems;
    std::unique_ptr<TGenoType> FElite;
};

// The program-wide population; only the main window's handlers change it.
inline std::unique_ptr<TPopulation> Population;
