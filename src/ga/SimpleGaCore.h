// A small, problem-independent genetic algorithm: the settings and random
// draws a search shares, genotypes of one gene per byte with Gray decoding,
// the crossover and mutation operators, and the population with its
// generation cycle.
//
// Every genotype and population belongs to one GaContext, which holds the
// two settings and the generator it draws from, so searches with contexts of
// their own can run on several threads. The module-level settings and
// operations are those of the process-wide context, DefaultGa.
#pragma once

#include "StopRequest.h"
#include "mt19937ar.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

inline constexpr int MaxPopulationSize = 200;
inline constexpr int MaxGeneLength = 50;

class GaContext {
public:
    explicit constexpr GaContext(MersenneTwister &random)
        : random_(&random)
    {
    }
    GaContext(const GaContext &) = delete;
    GaContext &operator=(const GaContext &) = delete;

    // Accept 0..MaxPopulationSize (resp. 0..MaxGeneLength); other values are
    // ignored. Both return the setting in force afterwards.
    int SetPopulationSize(int value);
    int SetGeneLength(int value);

    // The next 32-bit output modulo n, both unsigned; n must be at least 1.
    std::uint32_t RandomBelow(std::uint32_t n) { return random_->genrand_int32() % n; }
    // 1 when the next 32-bit output has its top bit clear, else 0.
    int RandomBit() { return random_->genrand_int32() <= 0x7FFFFFFFu ? 1 : 0; }
    // The next output in [0, 1), for probability tests and roulette draws.
    double RandomReal() { return random_->genrand_real2(); }

    // Fills clockKey_ with {tickCount, dayNumber, tickCount, dayNumber} and
    // reseeds the generator with it. A seeded run passes {S, 0}.
    void ReseedWithClockKey(std::uint32_t tickCount, std::uint32_t dayNumber);

    // Read freely; changed only by the setters and the reseeding.
    int populationSize_ = 200;
    int geneLength_ = 50;
    std::array<std::uint32_t, 4> clockKey_{};
    // Asked before each evaluation of TPopulation::EvaluateAll; never by default.
    StopRequest stop_;

private:
    MersenneTwister *random_;
};

// The process-wide context on DefaultRandom: the window's search uses it.
extern GaContext DefaultGa;

// Read-only views of DefaultGa's settings.
inline const int &PopulationSize = DefaultGa.populationSize_;
inline const int &GeneLength = DefaultGa.geneLength_;
// The key of DefaultGa's last clock reseeding: {tick count, day, tick count, day}.
inline const std::array<std::uint32_t, 4> &ClockKey = DefaultGa.clockKey_;

// The operations of DefaultGa.
int SetPopulationSize(int value);
int SetGeneLength(int value);
std::uint32_t RandomBelow(std::uint32_t n);
int RandomBit();
void ReseedWithClockKey(std::uint32_t tickCount, std::uint32_t dayNumber);

// Milliseconds since the system started, as a 32-bit count that wraps.
std::uint32_t TickCount();
// The local day number counted from 30 December 1899, as the clock key takes it.
std::uint32_t LocalDayNumber();

// Start step: reseeds from the milliseconds since boot and the local day
// number counted from 30 December 1899. Runs once; later calls do nothing.
void SimpleGaCoreStart();

class TGenoType {
public:
    // Draws the context's RandomBit for genes 0 .. its gene length - 1 in
    // order; all else zero.
    explicit TGenoType(GaContext &context = DefaultGa);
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
    int GetGeneLength() const { return context_->geneLength_; }
    GaContext &Context() const { return *context_; }
    // Copies the genes into FDecoded and Gray-decodes `groups` groups of
    // `bitsPerGroup` bits, most significant first. groups * bitsPerGroup <= 50.
    void DecodeGray(int groups, int bitsPerGroup);

    std::array<std::uint8_t, MaxGeneLength> FGenes{};
    double FFitness = 0.0;
    std::array<std::uint8_t, MaxGeneLength> FDecoded{};

private:
    GaContext *context_;
};

// Creates a genotype of one class in a context through the base construction.
using TGenoTypeClass = std::function<std::unique_ptr<TGenoType>(GaContext &)>;

template <class GenoType>
std::unique_ptr<TGenoType> createGenoType(GaContext &context)
{
    return std::make_unique<GenoType>(context);
}

// Exchange genes in place; fitness values are left as they were. Each draws
// from the context of its first genotype.
void OnePointCrossover(TGenoType &a, TGenoType &b);
void TwoPointCrossover(TGenoType &a, TGenoType &b);
void UniformCrossover(TGenoType &a, TGenoType &b);
// One genrand_real2 per gene; a draw r <= rate flips the gene.
void BitFlipMutation(TGenoType &g, double rate);

enum TCrossoverKind : std::uint8_t { ckOnePoint = 0, ckTwoPoint = 1, ckUniform = 2 };

// Thrown by TPopulation::EvaluateAll when its context's stop is requested:
// the genotypes after the one it reached keep the fitness they had, and the
// elite is left as it was. Evaluating them all again completes the step.
struct EvaluationsStopped {};

class TPopulation {
public:
    // Creates the elite at once, drawing the gene length's bits as any new
    // genotype does. Every individual is made in `context`.
    explicit TPopulation(TGenoTypeClass genoTypeClass, GaContext &context = DefaultGa);
    TPopulation(const TPopulation &) = delete;
    TPopulation &operator=(const TPopulation &) = delete;

    // Frees the individuals, sets both settings (out-of-range values are
    // ignored) and creates PopulationSize new, unevaluated genotypes.
    void Initialize(int aPopulationSize, int aGeneLength);
    void Clear();

    void SelectRoulette();
    void Crossover(TCrossoverKind kind, double rate);
    void Mutate(double rate);
    // Throws EvaluationsStopped once the context's stop is requested.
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
    // The context's population size setting, not the number of individuals held.
    int Count() const { return context_->populationSize_; }
    const TGenoType &Elite() const { return *FElite; }
    GaContext &Context() const { return *context_; }

private:
    std::unique_ptr<TGenoType> createIndividual() const { return FGenoTypeClass(*context_); }
    TGenoType &previousItem(int index) const { return *FPrevItems.at(static_cast<std::size_t>(index)); }

    TGenoTypeClass FGenoTypeClass;
    GaContext *context_;
    std::vector<std::unique_ptr<TGenoType>> FItems;
    // Holds the previous generation during SelectRoulette only.
    std::vector<std::unique_ptr<TGenoType>> FPrevItems;
    std::unique_ptr<TGenoType> FElite;
};

// The program-wide population; only the main window's handlers change it.
inline std::unique_ptr<TPopulation> Population;
