// When a robust run may end before its restarts are spent, from tables of
// candidates at full resolution: a sure answer ends it, a present but
// unsure one asks for the best to be finished, and several instances end it
// only when every one of them is judged present at a place of its own.
#include "EarlyEnd.h"

#include "ChanceBackgrounds.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

constexpr TemplateSize Side32{32, 32};

double wholeTemplate(const ContinuousPlacement &)
{
    return 1.0;
}

EarlyEndCandidate at(double x, double y, double correlation, bool screened = false)
{
    return {{x, y, 1.5, 0.0}, correlation, screened};
}

// Ten populations' candidates far apart, near what chance gives, and `more`.
std::vector<EarlyEndCandidate> chanceWith(std::vector<EarlyEndCandidate> more)
{
    std::vector<EarlyEndCandidate> table;
    for (int i = 0; i < 10; ++i)
        table.push_back({{200.0 + 50.0 * i, 300.0, 1.2, 5.0}, 0.35 + 0.01 * i, false});
    table.insert(table.end(), more.begin(), more.end());
    return table;
}

struct EarlyEndCase {
    const char *name;
    int instances;
    std::vector<EarlyEndCandidate> table;
    bool settled;
    bool presentNotSure;
    std::size_t best;
};

TEST(EarlyEnd, EndsWhenTheAnswerIsSettledFromTheTableAlone)
{
    const EarlyEndCase cases[] = {
        {"no candidates", 1, {}, false, false, 0},
        {"a clear answer far above chance", 1, chanceWith({at(100, 100, 0.95)}), true, false, 0},
        {"too weak to be present", 1, chanceWith({at(100, 100, 0.70)}), false, false, 10},
        {"present but not sure: the best, wherever it stands", 1, chanceWith({at(100, 100, 0.90)}), false, true, 10},
        {"of equal bests the first", 1, chanceWith({at(100, 100, 0.90), at(100.5, 100, 0.90)}), false, true, 10},
        {"two instances, each at a place of its own", 2, chanceWith({at(100, 100, 0.95), at(500, 100, 0.95)}), true,
         false, 0},
        {"two instances asked for, one found twice", 2, chanceWith({at(100, 100, 0.95), at(101, 100, 0.95)}), false,
         false, 0},
        {"two instances asked for, one there", 2, chanceWith({at(100, 100, 0.95)}), false, false, 0},
    };
    const ChanceBackground chance = backgroundOf(300.0);
    for (const EarlyEndCase &c : cases) {
        const EarlyEndVerdict verdict = JudgeEarlyEnd(c.table, {c.instances, Side32}, chance, wholeTemplate);
        EXPECT_EQ(verdict.settled, c.settled) << c.name;
        EXPECT_EQ(verdict.presentNotSure, c.presentNotSure) << c.name;
        if (c.presentNotSure) {
            EXPECT_EQ(verdict.best, c.best) << c.name;
        }
    }
}

// Nothing varies on a flat template or picture, so nothing is there to find.
TEST(EarlyEnd, AFlatBackgroundSettlesAnyCandidatesAtOnce)
{
    ChanceBackground flat = backgroundOf(300.0);
    flat.scores.sdZ = 0.0;
    for (const int instances : {1, 3}) {
        EXPECT_TRUE(JudgeEarlyEnd(chanceWith({}), {instances, Side32}, flat, wholeTemplate).settled) << instances;
        EXPECT_FALSE(JudgeEarlyEnd({}, {instances, Side32}, flat, wholeTemplate).settled) << instances;
    }
}

// The screen's spots are the same in every run: they show where the
// template may be, not that populations kept ending there.
TEST(EarlyEnd, OnlyPopulationsCountAsAgreeingOnTheAnswer)
{
    std::vector<EarlyEndCandidate> table = chanceWith({at(100, 100, 0.95), at(100.5, 100, 0.94)});
    for (int i = 0; i < 5; ++i)
        table.push_back(at(100 + 0.1 * i, 100, 0.9, true));
    const ChanceBackground chance = backgroundOf(300.0);
    const std::vector<Presence> judged = JudgeDistinctCandidates(table, 1, Side32, chance, wholeTemplate);
    ASSERT_EQ(judged.size(), 1U);
    EXPECT_DOUBLE_EQ(judged.front().evidence.populationsAgreeing, 2.0 / 12.0);
    for (EarlyEndCandidate &candidate : table)
        candidate.screened = false;
    EXPECT_DOUBLE_EQ(JudgeDistinctCandidates(table, 1, Side32, chance, wholeTemplate).front().evidence.populationsAgreeing,
                     7.0 / 17.0);
}

// The correlation of a template read without a corner is judged on the
// share it read, asked where the answer lies.
TEST(EarlyEnd, TheReadShareIsAskedAtTheJudgedPlaces)
{
    const std::vector<EarlyEndCandidate> table = chanceWith({at(100, 100, 0.95), at(500, 100, 0.93)});
    std::vector<ContinuousPlacement> asked;
    const auto halfRead = [&](const ContinuousPlacement &placement) {
        asked.push_back(placement);
        return 0.5;
    };
    const ChanceBackground chance = backgroundOf(300.0);
    const std::vector<Presence> judged = JudgeDistinctCandidates(table, 2, Side32, chance, halfRead);
    ASSERT_EQ(asked.size(), 2U);
    EXPECT_EQ(asked[0], table[10].placement);
    EXPECT_EQ(asked[1], table[11].placement);
    EXPECT_LT(judged.front().evidence.templateInformation,
              JudgeDistinctCandidates(table, 2, Side32, chance, wholeTemplate).front().evidence.templateInformation);
}

} // namespace
