#include "SimpleGaCore.h"

#include "mt19937ar.h"

#include <cmath>
#include <cstdio>
#include <ctime>
#include <utility>

// constinit has the settings and the generator pointer in place before any dynamic initialisation,
// so start-up code in other units can already use them.
constinit GaContext DefaultGa{DefaultRandom};

int GaContext::SetPopulationSize(int value)
{
    if (value >= 0 && value <= MaxPopulationSize)
        populationSize_ = value;
    return populationSize_;
}

int GaContext::SetGeneLength(int value)
{
    if (value >= 0 && value <= MaxGeneLength)
        geneLength_ = value;
    return geneLength_;
}

void GaContext::ReseedWithClockKey(std::uint32_t tickCount, std::uint32_t dayNumber)
{
    clockKey_ = {tickCount, dayNumber, tickCount, dayNumber};
    random_->init_by_array(clockKey_.data(), static_cast<int>(clockKey_.size()));
}

int SetPopulationSize(int value)
{
    return DefaultGa.SetPopulationSize(value);
}

int SetGeneLength(int value)
{
    return DefaultGa.SetGeneLength(value);
}

std::uint32_t RandomBelow(std::uint32_t n)
{
    return DefaultGa.RandomBelow(n);
}

int RandomBit()
{
    return DefaultGa.RandomBit();
}

void ReseedWithClockKey(std::uint32_t tickCount, std::uint32_t dayNumber)
{
    DefaultGa.ReseedWithClockKey(tickCount, dayNumber);
}

std::uint32_t TickCount()
{
    timespec now{};
    // This clock goes on counting while the system is suspended, unlike CLOCK_MONOTONIC.
    clock_gettime(CLOCK_BOOTTIME, &now);
    // Wraps every 49.7 days like any 32-bit tick count.
    return static_cast<std::uint32_t>(static_cast<std::uint64_t>(now.tv_sec) * 1000u
                                      + static_cast<std::uint64_t>(now.tv_nsec) / 1000000u);
}

std::uint32_t LocalDayNumber()
{
    // Day numbers count from 30 December 1899; 1 January 1970 is day 25569.
    constexpr std::int64_t unixEpochDay = 25569;
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // Adding the offset from UTC makes the day change at local midnight.
    const std::int64_t localSeconds = static_cast<std::int64_t>(now) + local.tm_gmtoff;
    // Division rounds towards zero, so negative seconds need their own branch to round down: -1
    // gives -((1 + 86399) / 86400) = -1, the day before the epoch, where plain division would give
    // 0.
    const std::int64_t days = localSeconds >= 0 ? localSeconds / 86400 : -((-localSeconds + 86399) / 86400);
    return static_cast<std::uint32_t>(days + unixEpochDay);
}

namespace {

bool gaStarted = false;

} // namespace

void SimpleGaCoreStart()
{
    // Returning here also keeps a later call from replacing a key set in the meantime through
    // ReseedWithClockKey.
    if (gaStarted)
        return;
    gaStarted = true;
    ReseedWithClockKey(TickCount(), LocalDayNumber());
}

TGenoType::TGenoType(GaContext &context)
    : context_(&context)
{
    // Each construction takes one draw per gene, even if the genes are overwritten afterwards;
    // leaving the draws out would shift the random sequence for everything that follows.
    for (int i = 0; i < context.geneLength_; ++i)
        FGenes[i] = static_cast<std::uint8_t>(context.RandomBit());
}

TGenoType &TGenoType::CopyFrom(const TGenoType &source)
{
    FGenes = source.FGenes;
    FFitness = source.FFitness;
    return *this;
}

std::string TGenoType::ToText() const
{
    std::string text = "[GC]:";
    for (int i = 0; i < GetGeneLength(); ++i) {
        char hex[8];
        std::snprintf(hex, sizeof hex, "%02X", static_cast<unsigned>(FGenes[i]));
        text += hex;
        if ((i + 1) % 8 == 0)
            text += ' ';
    }
    return text;
}

void TGenoType::DecodeGray(int groups, int bitsPerGroup)
{
    FDecoded = FGenes;
    // Genes are 0 or 1, so flipping a bit after a decoded 1 is an exclusive
    // or, without a branch that random genes would mispredict half the time.
    for (int g = 0; g < groups; ++g) {
        // The first bit of a group stands as it is, and each later one is combined with its
        // already decoded neighbour, so the order must run upwards. Gray 1 1 0 becomes 1 0 0,
        // which is 4.
        for (int j = 0; j <= bitsPerGroup - 2; ++j) {
            const int at = g * bitsPerGroup + j;
            FDecoded[at + 1] ^= FDecoded[at];
        }
    }
}

void OnePointCrossover(TGenoType &a, TGenoType &b)
{
    const int length = a.GetGeneLength();
    // The gene at the cut stays, so gene 0 is never exchanged and a cut at length - 1 changes
    // nothing. The length must be at least 1 for RandomBelow.
    const int cut = static_cast<int>(a.Context().RandomBelow(static_cast<std::uint32_t>(length)));
    for (int k = cut + 1; k < length; ++k)
        std::swap(a.FGenes[k], b.FGenes[k]);
}

void TwoPointCrossover(TGenoType &a, TGenoType &b)
{
    const int length = a.GetGeneLength();
    GaContext &context = a.Context();
    int p = static_cast<int>(context.RandomBelow(static_cast<std::uint32_t>(length)));
    int q;
    // Redraws until the points differ, which needs a length of at least 2.
    do
        q = static_cast<int>(context.RandomBelow(static_cast<std::uint32_t>(length)));
    while (q == p);
    if (q < p)
        std::swap(p, q);
    // Both end points stay in place: points 2 and 5 exchange genes 3 and 4, and adjacent points
    // exchange nothing.
    for (int k = p + 1; k < q; ++k)
        std::swap(a.FGenes[k], b.FGenes[k]);
}

void UniformCrossover(TGenoType &a, TGenoType &b)
{
    const int length = a.GetGeneLength();
    GaContext &context = a.Context();
    // A swap where the drawn bit is 1, without a branch that random bits
    // would mispredict half the time.
    for (int k = 0; k < length; ++k) {
        const std::uint8_t swapMask = context.RandomBit() == 1 ? 0xFF : 0x00;
        // Holds the bits in which the genes differ, or 0 when no swap was drawn. Applying it to
        // both exchanges them: 1 and 0 differ by 1 and become 0 and 1.
        const auto differ = static_cast<std::uint8_t>((a.FGenes[k] ^ b.FGenes[k]) & swapMask);
        a.FGenes[k] ^= differ;
        b.FGenes[k] ^= differ;
    }
}

void BitFlipMutation(TGenoType &g, double rate)
{
    const int length = g.GetGeneLength();
    GaContext &context = g.Context();
    for (int k = 0; k < length; ++k) {
        // Drawn for every gene whatever the rate, so the rate does not change how many numbers are
        // used. As r stays below 1, a rate of 1 flips every gene.
        const double r = context.RandomReal();
        if (r <= rate)
            g.FGenes[k] = g.FGenes[k] == 0 ? 1 : 0;
    }
}

// The elite is initialised last, since createIndividual needs the class and the context, which are
// declared before it.
TPopulation::TPopulation(TGenoTypeClass genoTypeClass, GaContext &context)
    : FGenoTypeClass(std::move(genoTypeClass))
    , context_(&context)
    , FElite(createIndividual())
{
    FItems.reserve(MaxPopulationSize);
    FPrevItems.reserve(MaxPopulationSize);
}

void TPopulation::Clear()
{
    FItems.clear();
    FPrevItems.clear();
}

void TPopulation::Initialize(int aPopulationSize, int aGeneLength)
{
    Clear();
    context_->SetPopulationSize(aPopulationSize);
    // Must precede the loop, because the constructors read the gene length. Count() likewise gives
    // the size in force: asking for 500 while 100 is set creates 100 individuals. The elite is not
    // remade and stays as it was until the next FindBest.
    context_->SetGeneLength(aGeneLength);
    for (int i = 0; i < Count(); ++i)
        FItems.push_back(createIndividual());
}

void TPopulation::SelectRoulette()
{
    const int p = Count();
    // The previous generation waits in FPrevItems; both vectors keep their
    // capacity, so a generation allocates nothing but the copies it makes.
    FPrevItems.swap(FItems);
    FItems.clear();

    // Becomes the running sum of the fitness shares. Fitnesses 1, 3 and 4 give 0.125, 0.5 and 1,
    // so a draw of 0.3 picks index 1. This relies on fitnesses that are not negative and have a
    // positive sum.
    double cumulative[MaxPopulationSize];
    double sum = 0.0;
    for (int i = 0; i < p; ++i)
        sum = previousItem(i).Fitness() + sum;
    for (int i = 0; i < p; ++i)
        cumulative[i] = previousItem(i).Fitness() / sum;
    double total = 0.0;
    for (int i = 0; i < p; ++i) {
        total = total + cumulative[i];
        cumulative[i] = total;
    }

    // An individual's first choice moves it into the new generation; every
    // later choice of it appends a copy.
    TGenoType *firstChoice[MaxPopulationSize] = {};
    for (int draw = 0; draw < p; ++draw) {
        const double r = context_->RandomReal();
        int idx = p - 1; // no entry exceeds r: take the last, never read past the table
        for (int i = 0; i < p; ++i) {
            if (cumulative[i] > r) {
                idx = i;
                break;
            }
        }
        if (firstChoice[idx] == nullptr) {
            // Points at the genotype, not at its slot in the vector, so it stays valid when the
            // owning pointer moves to FItems and later copies can read from it.
            firstChoice[idx] = &previousItem(idx);
            FItems.push_back(std::move(FPrevItems[static_cast<std::size_t>(idx)]));
        } else {
            // The copy's construction draws its random genes before they are overwritten.
            std::unique_ptr<TGenoType> copy = createIndividual();
            copy->CopyFrom(*firstChoice[idx]);
            FItems.push_back(std::move(copy));
        }
    }
    // What is left holds only the individuals chosen by no draw.
    FPrevItems.clear();
}

void TPopulation::Crossover(TCrossoverKind kind, double rate)
{
    const int p = Count();
    int perm[MaxPopulationSize];
    for (int i = 0; i < p; ++i)
        perm[i] = i;
    // Shuffles by 10 * p random exchanges, two draws each: 4000 draws for 200 individuals.
    // Changing the number of passes changes every later draw.
    for (int pass = 0; pass < 10; ++pass) {
        for (int n = 0; n < p; ++n) {
            const std::uint32_t a = context_->RandomBelow(static_cast<std::uint32_t>(p));
            const std::uint32_t b = context_->RandomBelow(static_cast<std::uint32_t>(p));
            std::swap(perm[a], perm[b]);
        }
    }
    // With an odd size the last entry of perm has no partner and skips crossover: 5 individuals
    // make 2 pairs.
    for (int k = 0; k < p / 2; ++k) {
        TGenoType &first = Items(perm[2 * k]);
        TGenoType &second = Items(perm[2 * k + 1]);
        // Drawn for every pair whatever the kind, so the sequence does not depend on it.
        const double r = context_->RandomReal();
        if (r > rate)
            continue;
        switch (kind) {
        case ckOnePoint:
            OnePointCrossover(first, second);
            break;
        case ckTwoPoint:
            TwoPointCrossover(first, second);
            break;
        case ckUniform:
            UniformCrossover(first, second);
            break;
        }
    }
}

void TPopulation::Mutate(double rate)
{
    // Fitness values are out of date from here, or already from Crossover, until EvaluateAll runs.
    for (int i = 0; i < Count(); ++i)
        BitFlipMutation(Items(i), rate);
}

void TPopulation::EvaluateAll()
{
    for (int i = 0; i < Count(); ++i) {
        // One evaluation of a large template costs tens of milliseconds, a
        // population's some seconds.
        if (context_->stop_.requested())
            throw EvaluationsStopped{};
        Items(i).Evaluate();
    }
}

TGenoType *TPopulation::FindBest()
{
    TGenoType *best = nullptr;
    for (int i = 0; i < Count(); ++i) {
        TGenoType &candidate = Items(i);
        if (best == nullptr || !(best->Fitness() > candidate.Fitness()))
            best = &candidate;
    }
    // A copy, so that the elite outlives its original, which the next selection may free or the
    // operators may change. The returned pointer is good only until then.
    if (best != nullptr)
        FElite->CopyFrom(*best);
    return best;
}

TGenoType *TPopulation::FindWorst()
{
    TGenoType *worst = nullptr;
    for (int i = 0; i < Count(); ++i) {
        TGenoType &candidate = Items(i);
        if (worst == nullptr || !(worst->Fitness() < candidate.Fitness()))
            worst = &candidate;
    }
    return worst;
}

void TPopulation::RestoreElite()
{
    // Needs current fitness values to pick the right individual to overwrite, and a population
    // that is not empty, as FindWorst gives nullptr otherwise.
    FindWorst()->CopyFrom(*FElite);
}

TGenoType *TPopulation::EvaluateAndFindBest()
{
    EvaluateAll();
    return FindBest();
}

void TPopulation::NextGeneration(TCrossoverKind kind, bool elitist, double crossRate, double mutationRate)
{
    // Selection reads the fitness of the last evaluation, so the population must have been
    // evaluated before the first call.
    SelectRoulette();
    Crossover(kind, crossRate);
    Mutate(mutationRate);
    EvaluateAll();
    if (elitist)
        RestoreElite();
    // Comes after RestoreElite, so with elitist the best fitness cannot fall. Without it the elite
    // becomes the best of this generation, even if an earlier one was better.
    FindBest();
}
