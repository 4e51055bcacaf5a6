// What finding cost, through the real program: a run's JSON against its own
// trace, the same run's line in a batch's results, and results files written
// before the costs were counted, merged as before.
#include "CliProcess.h"
#include "Placement.h"
#include "TextFiles.h"

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The stored template's own placement in the stored picture.
const std::vector<std::string> Truth = {"--truth", "395,48,1.2352941176470589,8.5294117647058822"};

// The value of `column` in a results line under `header`.
std::string column(const std::string &header, const std::string &line, const std::string &name)
{
    // Names and values pair up by position. The bound on both sizes means a line with too few
    // values ends in the failure below, not in a read past its end.
    const std::vector<std::string> names = fields(header);
    const std::vector<std::string> values = fields(line);
    for (std::size_t i = 0; i < names.size() && i < values.size(); ++i) {
        if (names[i] == name)
            return values[i];
    }
    // This failure doesn't stop the caller, which goes on with an empty string. A check that
    // expects an empty value would then pass, but the test still fails here.
    ADD_FAILURE() << "no column " << name << " in " << header;
    return {};
}

// The tests share one scratch folder, made before the first and removed after the last, so each
// output needs a file name of its own.
class GamatchCliFoundCostTest : public testing::Test {
protected:
    static void SetUpTestSuite() { scratch = makeScratchFolder(); }
    static void TearDownTestSuite() { removeScratchFolder(scratch); }
    static CliOutcome run(const std::vector<std::string> &arguments) { return runCli(arguments, scratch); }
    // The base comes in by value, so appending to it leaves the shared Truth list as it was.
    static std::vector<std::string> with(std::vector<std::string> base, const std::vector<std::string> &more)
    {
        base.insert(base.end(), more.begin(), more.end());
        return base;
    }
    static inline std::string scratch;
};

TEST_F(GamatchCliFoundCostTest, AnExactRunFoundAtTheFirstGenerationOfItsTraceWithinTheTolerance)
{
    const std::string trace = scratch + "/seed18.csv";
    const CliOutcome single = run(with(Truth, {"--seed", "18", "--trace", trace, "--json"}));
    ASSERT_EQ(single.exitCode, 0) << single.err;
    const QJsonObject json = QJsonDocument::fromJson(QByteArray::fromStdString(single.out)).object();
    ASSERT_TRUE(json["found"].toBool()) << single.out;

    // generation,best_fitness,mean_fitness,x,y,scale,angle: the elite after each generation.
    const Placement truth = truthPlacement(395, 48, 1.2352941176470589, 8.5294117647058822, 32, 32);
    // Empty means no generation came within the tolerance, which a plain 0 could not tell from a
    // find at generation 0.
    std::optional<int> firstWithin;
    const std::vector<std::string> traced = lines(readFile(trace));
    // Starts at 1 to skip the header and stops at the first match, since only the earliest find
    // sets the cost.
    for (std::size_t i = 1; i < traced.size() && !firstWithin; ++i) {
        const std::vector<std::string> f = fields(traced[i]);
        // Built by the same function and with the same 32, 32 as the truth, so that the two
        // placements are comparable.
        const Placement elite =
            truthPlacement(std::stod(f[3]), std::stod(f[4]), std::stod(f[5]), std::stod(f[6]), 32, 32);
        if (placementError(elite, truth, Tolerance{}).found)
            firstWithin = std::stoi(f[0]);
    }
    ASSERT_TRUE(firstWithin.has_value());
    const int generations = json["generations"].toInt();
    // Generation 0 costs 50 evaluations too, hence the + 1: a find at generation 9 has cost 50 *
    // 10 = 500.
    EXPECT_EQ(json["found_evaluations"].toInteger(), 50 * (*firstWithin + 1)) << "generation " << *firstWithin;
    EXPECT_EQ(json["evaluations"].toInteger(), 50 * (generations + 1));
    // CPU time varies between runs, so only the order of the two times can be checked.
    EXPECT_LE(json["found_cpu_s"].toDouble(), json["cpu_s"].toDouble());

    // The same run in a batch writes the same costs.
    const std::string results = scratch + "/seed18-batch.csv";
    const CliOutcome batch = run(with(Truth, {"--seeds", "18", "--quiet", "--results", results}));
    ASSERT_EQ(batch.exitCode, 0) << batch.err;
    const std::vector<std::string> written = lines(readFile(results));
    ASSERT_EQ(written.size(), 2u);
    EXPECT_EQ(column(written[0], written[1], "found_evaluations"), std::to_string(50 * (*firstWithin + 1)));
    EXPECT_EQ(column(written[0], written[1], "evaluations"), std::to_string(50 * (generations + 1)));
    // The time itself can't be compared with the single run's. An empty field would mean an
    // unknown cost.
    EXPECT_NE(column(written[0], written[1], "found_cpu_s"), "");
}

TEST_F(GamatchCliFoundCostTest, ResultsWrittenBeforeTheCostsWereCountedMergeAsBefore)
{
    const std::string before = readFile(GAMATCH_RESULTS_BEFORE_COSTS);
    const std::string merged = scratch + "/merged.csv";
    const std::string report = scratch + "/merged.png";
    const CliOutcome outcome = run({"merge", GAMATCH_RESULTS_BEFORE_COSTS, "--results", merged, "--report", report});
    ASSERT_EQ(outcome.exitCode, 0) << outcome.err;
    EXPECT_NE(outcome.out.find("runs: 10 of 10 planned"), std::string::npos) << outcome.out;
    EXPECT_GT(readFile(report).size(), 1000u);

    // Today's header, each run as it was with its costs unknown.
    const std::vector<std::string> old = lines(before);
    const std::vector<std::string> now = lines(readFile(merged));
    // Must stop the test on a mismatch, because the loop below uses one index for both files.
    ASSERT_EQ(now.size(), old.size());
    EXPECT_EQ(column(now[0], now[0], "found_evaluations"), "found_evaluations");
    for (std::size_t i = 1; i < now.size(); ++i) {
        // Looked up by name in each file's own header, since the columns may stand at different
        // positions, and compared as text, so even a changed digit format fails.
        for (const char *name : {"seed", "generations", "fitness", "found", "best_fitness_steps", "cpu_s"})
            EXPECT_EQ(column(now[0], now[i], name), column(old[0], old[i], name)) << name << ", line " << i + 1;
        // Unknown costs stay empty: a 0 would read as a find that cost nothing.
        for (const char *name : {"found_evaluations", "evaluations", "found_cpu_s"})
            EXPECT_EQ(column(now[0], now[i], name), "") << name << ", line " << i + 1;
    }
}

} // namespace
