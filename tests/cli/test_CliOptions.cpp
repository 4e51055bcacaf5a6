// The command-line parser on good and bad argument lists: the values it
// takes, and the one-line message of the first problem.
#include "CliOptions.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace {

using Arguments = std::vector<std::string>;

// The brackets show where an argument begins and ends, so an empty one or a leading space can be
// seen in a failure: {"--population", " 5"} prints as [--population][ 5].
void printArguments(const Arguments &arguments, std::ostream *out)
{
    for (const std::string &argument : arguments)
        *out << '[' << argument << ']';
}

TEST(CliOptionsTest, NoArgumentsGiveTheDefaults)
{
    const CliParseResult result = parseCliOptions({});
    ASSERT_EQ(result.error, "");
    const CliOptions &options = result.options;
    EXPECT_EQ(options.picturePath, "");
    EXPECT_EQ(options.templatePath, "");
    EXPECT_EQ(options.lists.populationSizes, std::vector<int>{50});
    EXPECT_EQ(options.configuration(1, 1).run.generations, 300);
    EXPECT_EQ(options.lists.crossRates, std::vector<double>{0.8});
    EXPECT_EQ(options.lists.mutationRates, std::vector<double>{0.01});
    EXPECT_EQ(options.configuration(1, 1).run.stopFitness, 0.99);
    EXPECT_EQ(options.configuration(1, 1).run.stallGenerations, 0);
    EXPECT_FALSE(options.isBatch());
    EXPECT_FALSE(options.json);
    EXPECT_FALSE(options.seed.has_value());
    EXPECT_FALSE(options.tracePath.has_value());
    EXPECT_EQ(options.annotatePath, "");
    EXPECT_FALSE(options.quiet);
    EXPECT_FALSE(options.help);
    EXPECT_FALSE(options.version);
}

TEST(CliOptionsTest, EveryOptionIsTaken)
{
    const CliParseResult result = parseCliOptions(
        {"--picture", "p.png", "--template", "t.bmp", "--population", "200", "--generations", "1", "--cross-rate",
         "1", "--mutation-rate", "0", "--seed", "4294967295", "--trace", "-", "--annotate", "out.png", "--quiet",
         "--help", "--version"});
    ASSERT_EQ(result.error, "");
    const CliOptions &options = result.options;
    EXPECT_EQ(options.picturePath, "p.png");
    EXPECT_EQ(options.templatePath, "t.bmp");
    EXPECT_EQ(options.lists.populationSizes, std::vector<int>{200});
    EXPECT_EQ(options.lists.of(SweptOption::MaxGenerations), std::vector<SweptValue>{1});
    EXPECT_EQ(options.lists.crossRates, std::vector<double>{1.0});
    EXPECT_EQ(options.lists.mutationRates, std::vector<double>{0.0});
    EXPECT_EQ(options.seed, std::optional<std::uint32_t>(4294967295u));
    EXPECT_EQ(options.tracePath, std::optional<std::string>("-"));
    EXPECT_EQ(options.annotatePath, "out.png");
    EXPECT_TRUE(options.quiet);
    EXPECT_TRUE(options.help);
    EXPECT_TRUE(options.version);
}

// One value read in several spellings, and the field it lands in.
struct GoodValueCase {
    Arguments arguments;
    // These fields hold the whole expected result, not just the option under test. A case fills
    // the others with the defaults (50, 300, 0.8, 0.01, no seed), so it also fails when reading
    // one option disturbs another.
    int populationSize;
    int generations;
    double crossRate;
    double mutationRate;
    std::optional<std::uint32_t> seed;
};

// GoogleTest finds this function by the type of its argument, so it has to stay in the namespace
// of GoodValueCase. Without it a failing case would be shown as the raw bytes of the struct.
void PrintTo(const GoodValueCase &c, std::ostream *out)
{
    printArguments(c.arguments, out);
}

class CliOptionsGoodValueTest : public testing::TestWithParam<GoodValueCase> {};

TEST_P(CliOptionsGoodValueTest, ValueIsReadExactly)
{
    const GoodValueCase &c = GetParam();
    const CliParseResult result = parseCliOptions(c.arguments);
    ASSERT_EQ(result.error, "");
    EXPECT_EQ(result.options.lists.populationSizes, std::vector<int>{c.populationSize});
    EXPECT_EQ(result.options.configuration(1, 1).run.generations, c.generations);
    EXPECT_EQ(result.options.lists.crossRates, std::vector<double>{c.crossRate});
    EXPECT_EQ(result.options.lists.mutationRates, std::vector<double>{c.mutationRate});
    EXPECT_EQ(result.options.seed, c.seed);
}

// The cases mix the two ways to give a value, as the next argument and after '=', with spellings
// that are easy to lose: a rate without its leading zero (.5), an exponent (1e-1), and leading
// zeros in a whole number (007 is seed 7). 2147483647 is the largest 32-bit int and must pass
// without overflow.
INSTANTIATE_TEST_SUITE_P(
    Values, CliOptionsGoodValueTest,
    testing::Values(GoodValueCase{{"--population", "1"}, 1, 300, 0.8, 0.01, std::nullopt},
                    GoodValueCase{{"--population=200"}, 200, 300, 0.8, 0.01, std::nullopt},
                    GoodValueCase{{"--generations", "2147483647"}, 50, 2147483647, 0.8, 0.01, std::nullopt},
                    GoodValueCase{{"--cross-rate", ".5"}, 50, 300, 0.5, 0.01, std::nullopt},
                    GoodValueCase{{"--cross-rate=1e-1"}, 50, 300, 0.1, 0.01, std::nullopt},
                    GoodValueCase{{"--mutation-rate", "0.010"}, 50, 300, 0.8, 0.01, std::nullopt},
                    GoodValueCase{{"--mutation-rate", "1.0"}, 50, 300, 0.8, 1.0, std::nullopt},
                    GoodValueCase{{"--seed", "0"}, 50, 300, 0.8, 0.01, 0u},
                    GoodValueCase{{"--seed=007"}, 50, 300, 0.8, 0.01, 7u}));

// One leading dash does not make an argument an option, so "-" and "-odd.png" are taken as values.
// The limit is two dashes: {"--trace", "--quiet"} below is a missing value.
TEST(CliOptionsTest, ValueMayStartWithOneDash)
{
    const CliParseResult result = parseCliOptions({"--trace", "-", "--picture", "-odd.png"});
    ASSERT_EQ(result.error, "");
    EXPECT_EQ(result.options.tracePath, std::optional<std::string>("-"));
    EXPECT_EQ(result.options.picturePath, "-odd.png");
}

// After '=' there is no doubt where the value starts, so it may look like an option. This is the
// way to name a file such as --odd.csv, which as a separate argument would be reported as a
// missing value.
TEST(CliOptionsTest, ValueAfterEqualsMayStartWithTwoDashes)
{
    const CliParseResult result = parseCliOptions({"--trace=--odd.csv"});
    ASSERT_EQ(result.error, "");
    EXPECT_EQ(result.options.tracePath, std::optional<std::string>("--odd.csv"));
}

struct BadArgumentsCase {
    Arguments arguments;
    // The whole message, compared character by character. An empty string means that the list must
    // be accepted; such cases stand near a refused one to show where the rule ends: {"--restarts",
    // "4"} is refused for want of --stall, while adding "--stall", "10" makes it valid.
    std::string error;
};

void PrintTo(const BadArgumentsCase &c, std::ostream *out)
{
    printArguments(c.arguments, out);
}

class CliOptionsBadArgumentsTest : public testing::TestWithParam<BadArgumentsCase> {};

// Checks the message alone and not the options, so nothing here promises what the options hold
// after an error. Since the text is matched in full, a new wording or a moved limit in the parser
// needs the same change in the cases below.
TEST_P(CliOptionsBadArgumentsTest, FirstProblemIsReportedInOneLine)
{
    const BadArgumentsCase &c = GetParam();
    const CliParseResult result = parseCliOptions(c.arguments);
    EXPECT_EQ(result.error, c.error);
}

INSTANTIATE_TEST_SUITE_P(
    Errors, CliOptionsBadArgumentsTest,
    testing::Values(
        BadArgumentsCase{{"--bogus"}, "unknown option '--bogus'"},
        BadArgumentsCase{{"--bogus=3"}, "unknown option '--bogus'"},
        BadArgumentsCase{{"-q"}, "unexpected argument '-q'"},
        BadArgumentsCase{{"a.png", "b.png", "picture.png"},
                         "unexpected argument 'picture.png' (several pictures need --template FILE)"},
        BadArgumentsCase{{"--"}, "unexpected argument '--'"},
        BadArgumentsCase{{""}, "the picture: the file name is empty"},
        BadArgumentsCase{{"--population"}, "--population: missing value"},
        BadArgumentsCase{{"--trace", "--quiet"}, "--trace: missing value"},
        BadArgumentsCase{{"--seed", "--"}, "--seed: missing value"},
        BadArgumentsCase{{"--population", "abc"}, "--population: 'abc' is not a whole number"},
        BadArgumentsCase{{"--population", ""}, "--population: '' is not a whole number"},
        BadArgumentsCase{{"--population", "5.0"}, "--population: '5.0' is not a whole number"},
        BadArgumentsCase{{"--population", " 5"}, "--population: ' 5' is not a whole number"},
        BadArgumentsCase{{"--population", "+5"}, "--population: '+5' is not a whole number"},
        BadArgumentsCase{{"--population", "0x10"}, "--population: '0x10' is not a whole number"},
        BadArgumentsCase{{"--population", "-"}, "--population: '-' is not a whole number"},
        BadArgumentsCase{{"--population", "0"}, "--population: '0' is not between 1 and 200"},
        BadArgumentsCase{{"--population", "201"}, "--population: '201' is not between 1 and 200"},
        BadArgumentsCase{{"--population", "-5"}, "--population: '-5' is not between 1 and 200"},
        BadArgumentsCase{{"--population", "99999999999999999999999"},
                         "--population: '99999999999999999999999' is not between 1 and 200"},
        BadArgumentsCase{{"--generations", "0"}, "--generations: '0' is not between 1 and 2147483647"},
        BadArgumentsCase{{"--generations", "2147483648"},
                         "--generations: '2147483648' is not between 1 and 2147483647"},
        BadArgumentsCase{{"--seed", "4294967296"}, "--seed: '4294967296' is not between 0 and 4294967295"},
        BadArgumentsCase{{"--seed", "-1"}, "--seed: '-1' is not between 0 and 4294967295"},
        BadArgumentsCase{{"--seed", "12ab"}, "--seed: '12ab' is not a whole number"},
        BadArgumentsCase{{"--cross-rate", "1.5"}, "--cross-rate: '1.5' is not between 0 and 1"},
        BadArgumentsCase{{"--cross-rate", "-0.1"}, "--cross-rate: '-0.1' is not between 0 and 1"},
        BadArgumentsCase{{"--cross-rate", "1e999"}, "--cross-rate: '1e999' is not between 0 and 1"},
        BadArgumentsCase{{"--cross-rate", "nan"}, "--cross-rate: 'nan' is not a number"},
        BadArgumentsCase{{"--cross-rate", "inf"}, "--cross-rate: 'inf' is not a number"},
        // A decimal comma makes a list of two rates.
        BadArgumentsCase{{"--cross-rate", "0,5"}, "--cross-rate: '5' is not between 0 and 1"},
        BadArgumentsCase{{"--cross-rate", "0x1p-1"}, "--cross-rate: '0x1p-1' is not a number"},
        BadArgumentsCase{{"--mutation-rate", "abc"}, "--mutation-rate: 'abc' is not a number"},
        BadArgumentsCase{{"--mutation-rate", "80"}, "--mutation-rate: '80' is not between 0 and 1"},
        BadArgumentsCase{{"--picture", ""}, "--picture: the file name is empty"},
        BadArgumentsCase{{"--annotate="}, "--annotate: the file name is empty"},
        BadArgumentsCase{{"--quiet=yes"}, "--quiet: takes no value"},
        BadArgumentsCase{{"--seed", "1", "--seed", "1"}, "--seed: given more than once"},
        BadArgumentsCase{{"--quiet", "--quiet"}, "--quiet: given more than once"},
        // Unknown options come before bad values, whatever their order.
        BadArgumentsCase{{"--population", "0", "--bogus"}, "unknown option '--bogus'"},
        BadArgumentsCase{{"--population", "0", "--generations", "0"}, "--population: '0' is not between 1 and 200"},
        BadArgumentsCase{{"--help", "--bogus"}, "unknown option '--bogus'"},
        // Lists, ranges and the batch options.
        BadArgumentsCase{{"--population", "10,0"}, "--population: '0' is not between 1 and 200"},
        BadArgumentsCase{{"--population", "10,"}, "--population: '' is not a whole number"},
        BadArgumentsCase{{"--cross-rate", "0.5,x"}, "--cross-rate: 'x' is not a number"},
        BadArgumentsCase{{"--seeds", "5-3"}, "--seeds: the range '5-3' runs backwards"},
        BadArgumentsCase{{"--seeds", "1-2000000"}, "--seeds: more than 1000000 distinct seeds"},
        BadArgumentsCase{{"--seeds", "1-600000,600001-1000001"}, "--seeds: more than 1000000 distinct seeds"},
        BadArgumentsCase{{"--seeds", "-1"}, "--seeds: '-1' is not between 0 and 4294967295"},
        BadArgumentsCase{{"--seeds", "1-x"}, "--seeds: 'x' is not a whole number"},
        BadArgumentsCase{{"--seeds", "1", "--seed", "1"}, "--seeds: give either --seeds or --seed"},
        BadArgumentsCase{{"--seeds", "1", "--runs", "3"}, "--seeds: give either --seeds or --runs"},
        BadArgumentsCase{{"--runs", "0"}, "--runs: '0' is not between 1 and 1000000"},
        BadArgumentsCase{{"--seed", "4294967290", "--runs", "10"},
                         "--runs: 10 seeds from --seed 4294967290 would pass 4294967295, the largest seed"},
        BadArgumentsCase{{"--seed", "4294967295", "--runs", "2"},
                         "--runs: 2 seeds from --seed 4294967295 would pass 4294967295, the largest seed"},
        BadArgumentsCase{{"--seed", "4294967286", "--runs", "10"}, ""},
        BadArgumentsCase{{"--seed", "4294967295", "--runs", "1"}, ""},
        BadArgumentsCase{{"--runs", "1000", "--population", "10,20"}, ""},
        BadArgumentsCase{{"--runs", "1000000", "--population", "10,20"}, "the batch has more than 1000000 runs"},
        BadArgumentsCase{{"--jobs", "0"}, "--jobs: '0' is not between 1 and 1024"},
        BadArgumentsCase{{"--stop-fitness", "1.5"}, "--stop-fitness: '1.5' is not between 0 and 1"},
        BadArgumentsCase{{"--stall", "-1"}, "--stall: '-1' is not between 0 and 2147483647"},
        BadArgumentsCase{{"--truth", "1,2,3"}, "--truth: '1,2,3' is not X,Y,SCALE,ANGLE"},
        BadArgumentsCase{{"--truth", "1,2,0,0"}, "--truth: the scale '0' is not positive"},
        BadArgumentsCase{{"--truth", "1,2,nan,0"}, "--truth: 'nan' is not a number"},
        BadArgumentsCase{{"--tolerance", "3,-0.1,1"}, "--tolerance: '-0.1' is negative"},
        BadArgumentsCase{{"--shard", "3"}, "--shard: '3' is not K/N"},
        BadArgumentsCase{{"--shard", "4/3"}, "--shard: '4' is not between 1 and 3"},
        BadArgumentsCase{{"--shard", "0/3"}, "--shard: '0' is not between 1 and 3"},
        BadArgumentsCase{{"--report", "out.pdf"}, "--report: 'out.pdf' does not end in .svg or .png"},
        BadArgumentsCase{{"--annotate", "-"},
                         "--annotate: cannot write to the standard output ('-'); give a file name (./- for a file "
                         "named -)"},
        BadArgumentsCase{{"merge", "a.csv", "--results", "-"},
                         "--results: cannot write to the standard output ('-'); give a file name (./- for a file "
                         "named -)"},
        BadArgumentsCase{{"--annotate", "./-"}, ""},
        BadArgumentsCase{{"--runs", "2", "--trace", "t.csv"}, "--trace: writes the trace of a single run, not of a batch"},
        BadArgumentsCase{{"--population", "5,6", "--annotate", "a.png"}, "--annotate: draws a single run, not a batch"},
        BadArgumentsCase{{"--json=1"}, "--json: takes no value"},
        BadArgumentsCase{{"merge"}, "merge: no results file given"},
        BadArgumentsCase{{"merge", "a.csv", "--population", "5"}, "--population: does not apply to merge"},
        BadArgumentsCase{{"merge", "a.csv", "--robust"}, "--robust: does not apply to merge"},
        BadArgumentsCase{{"merge", "a.csv", "--bogus"}, "unknown option '--bogus'"},
        BadArgumentsCase{{"merge", "--help"}, ""},
        BadArgumentsCase{{"--help", "merge"}, ""},
        BadArgumentsCase{{"--population", "5", "merge", "a.csv"}, "--population: does not apply to merge"},
        BadArgumentsCase{{"merge", "a.csv", "--json", "--json"}, "--json: given more than once"},
        // The search components.
        BadArgumentsCase{{"--bits", "13"}, "--bits: '13' is not between 1 and 12"},
        BadArgumentsCase{{"--fitness", "zncc"}, "--fitness: 'zncc' is not sad or ncc"},
        BadArgumentsCase{{"--restarts", "-2"}, "--restarts: '-2' is not between 0 and 1000"},
        BadArgumentsCase{{"--robust=yes"}, "--robust: takes no value"},
        BadArgumentsCase{{"--pyramid"}, "--pyramid: needs the correlation (--fitness ncc or --robust)"},
        BadArgumentsCase{{"--robust", "--fitness", "sad", "--pyramid"},
                         "--fitness sad: contradicts --robust, which searches by the correlation"},
        BadArgumentsCase{{"--robust", "--fitness", "sad"},
                         "--fitness sad: contradicts --robust, which searches by the correlation"},
        BadArgumentsCase{{"--robust", "--fitness", "ncc"}, ""},
        BadArgumentsCase{{"--fitness", "ncc", "--all-restarts"},
                         "--all-restarts: needs --robust, whose restarts end once the answer is sure"},
        BadArgumentsCase{{"--robust", "--all-restarts"}, ""},
        BadArgumentsCase{{"--fitness", "ncc", "--pose-grid"}, "--pose-grid: needs --robust, whose screens it joins"},
        BadArgumentsCase{{"--robust", "--pose-grid"}, ""},
        BadArgumentsCase{{"--mask"}, "--mask: needs the correlation (--fitness ncc or --robust)"},
        BadArgumentsCase{{"--fitness", "sad", "--mask"}, "--mask: needs the correlation (--fitness ncc or --robust)"},
        BadArgumentsCase{{"--refine"}, "--refine: needs the correlation (--fitness ncc or --robust)"},
        BadArgumentsCase{{"--bits", "12", "--refine"}, "--refine: needs the correlation (--fitness ncc or --robust)"},
        BadArgumentsCase{{"--candidates", "3"}, "--candidates: needs --pyramid or --robust"},
        BadArgumentsCase{{"--restarts", "4"},
                         "--restarts: needs --stall, the generations without progress after which a run restarts"},
        BadArgumentsCase{{"--fitness", "ncc", "--restarts", "4", "--stall", "0"},
                         "--restarts: needs --stall, the generations without progress after which a run restarts"},
        BadArgumentsCase{{"--restarts", "0"}, ""},
        BadArgumentsCase{{"--restarts", "4", "--stall", "10"}, ""},
        BadArgumentsCase{{"--robust", "--restarts", "4"}, ""},
        BadArgumentsCase{{"--robust", "--stall", "0"}, ""},
        BadArgumentsCase{{"--fitness", "ncc", "--pyramid"}, ""},
        BadArgumentsCase{{"--fitness", "ncc", "--candidates", "3"}, "--candidates: needs --pyramid or --robust"},
        // Every setting of a sweep is checked; the refused one is named by the values that vary.
        BadArgumentsCase{{"--restarts", "0,4"},
                         "--restarts: needs --stall, the generations without progress after which a run restarts "
                         "(with --restarts 4)"},
        BadArgumentsCase{{"--restarts", "4", "--stall", "10,0"},
                         "--restarts: needs --stall, the generations without progress after which a run restarts "
                         "(with --stall 0)"},
        BadArgumentsCase{{"--restarts", "4,0", "--stall", "0,10"},
                         "--restarts: needs --stall, the generations without progress after which a run restarts "
                         "(with --stall 0, --restarts 4)"},
        BadArgumentsCase{{"--restarts", "0,0", "--stall", "0"}, ""},
        BadArgumentsCase{{"--robust", "--restarts", "1,2", "--stall", "10,15"}, ""},
        BadArgumentsCase{{"--candidates", "3,5"}, "--candidates: needs --pyramid or --robust (with --candidates 3)"},
        BadArgumentsCase{{"--instances", "1,2"},
                         "--instances: needs the correlation (--fitness ncc or --robust) (with --instances 1)"},
        BadArgumentsCase{{"--bits", "10,13"}, "--bits: '13' is not between 1 and 12"},
        BadArgumentsCase{{"--stop-fitness", "0.9,"}, "--stop-fitness: '' is not a number"},
        BadArgumentsCase{{"--occlusion"}, "--occlusion: needs the correlation (--fitness ncc or --robust)"},
        BadArgumentsCase{{"--fitness", "ncc", "--occlusion"}, ""},
        BadArgumentsCase{{"--match-blur"}, "--match-blur: needs the correlation (--fitness ncc or --robust)"},
        // The poses searched: ranges within their bounds, and other poses only with the correlation.
        BadArgumentsCase{{"--scale-range", "0.2,2"}, "--scale-range: '0.2,2' is not MIN,MAX with 0.25 <= MIN < MAX <= 4"},
        BadArgumentsCase{{"--scale-range", "1,4.5"}, "--scale-range: '1,4.5' is not MIN,MAX with 0.25 <= MIN < MAX <= 4"},
        BadArgumentsCase{{"--angle-range", "10,-10"},
                         "--angle-range: '10,-10' is not MIN,MAX with -180 <= MIN < MAX <= 180"},
        BadArgumentsCase{{"--angle-range", "5,5"}, "--angle-range: '5,5' is not MIN,MAX with -180 <= MIN < MAX <= 180"},
        BadArgumentsCase{{"--angle-range", "-15,15:-200,0"},
                         "--angle-range: '-200,0' is not MIN,MAX with -180 <= MIN < MAX <= 180"},
        BadArgumentsCase{{"--angle-range", "1,2,3"}, "--angle-range: '1,2,3' is not MIN,MAX"},
        BadArgumentsCase{{"--angle-range", "-15,15:"}, "--angle-range: '' is not MIN,MAX"},
        BadArgumentsCase{{"--angle-range", "-180,180"},
                         "--angle-range: the absolute difference searches scale 1 to 2 and -15 to 15 degrees only; "
                         "other poses need the correlation (--fitness ncc or --robust)"},
        BadArgumentsCase{{"--bits", "12", "--scale-range", "0.5,1"},
                         "--scale-range: the absolute difference searches scale 1 to 2 and -15 to 15 degrees only; "
                         "other poses need the correlation (--fitness ncc or --robust)"},
        BadArgumentsCase{{"--fitness", "ncc", "--angle-range", "-15,15:-180,180", "--fitness", "sad"},
                         "--fitness: given more than once"},
        BadArgumentsCase{{"--angle-range", "-15,15:-180,180"},
                         "--angle-range: the absolute difference searches scale 1 to 2 and -15 to 15 degrees only; "
                         "other poses need the correlation (--fitness ncc or --robust) (with --angle-range -180,180)"},
        BadArgumentsCase{{"--angle-range", "-15,15", "--scale-range", "1,2"}, ""},
        BadArgumentsCase{{"--fitness", "ncc", "--angle-range", "-180,180"}, ""},
        BadArgumentsCase{{"--robust", "--angle-range=-180,180", "--scale-range", "0.25,1:1,4"}, ""},
        BadArgumentsCase{{"--fitness", "ncc", "--match-blur"}, ""},
        BadArgumentsCase{{"--robust", "--candidates", "0"}, "--candidates: '0' is not between 1 and 1001"}));

TEST(CliOptionsTest, RobustIsThePresetForPhotographsAndEachComponentCanBeChangedAlone)
{
    const CliOptions plain = parseCliOptions({}).options;
    EXPECT_TRUE(plain.configuration(721, 175).isExact());
    EXPECT_TRUE(plain.configuration(721, 175).answerIsElite());
    EXPECT_EQ(plain.configuration(721, 175).run.stallGenerations, 0);

    const CliOptions robust = parseCliOptions({"--robust"}).options;
    const SearchConfiguration preset = robust.configuration(1000, 800);
    EXPECT_EQ(preset.bitsPerCoordinate, 12);
    EXPECT_EQ(preset.measure, FitnessMeasure::Correlation);
    const CorrelationComponents &parts = preset.correlation;
    EXPECT_TRUE(parts.mask && parts.refine && parts.pyramid && parts.cornerOcclusion && parts.matchBlur);
    EXPECT_EQ(parts.candidates, 12);
    // A photograph often holds a wrong placement above 0.99: only restarts end the run.
    EXPECT_EQ(preset.run.stopFitness, 1.0);
    EXPECT_EQ(parseCliOptions({"--robust", "--stop-fitness", "0.9"}).options.configuration(1, 1).run.stopFitness, 0.9);
    // Restarts grow with the picture's area, within bounds (8 to 200), and
    // one instance gets half as many again.
    EXPECT_EQ(robust.configuration(721, 175).restarts, 38);
    EXPECT_EQ(robust.configuration(100, 100).restarts, 12);
    EXPECT_EQ(robust.configuration(4000, 4000).restarts, 300);
    EXPECT_EQ(parseCliOptions({"--robust", "--instances", "2"}).options.configuration(721, 175).restarts, 50);
    EXPECT_EQ(preset.run.stallGenerations, 15);
    EXPECT_EQ(preset.run.generations, 100000);
    // Every face reads the same preset.
    EXPECT_EQ(preset.correlation.candidates, RobustSearch(1000, 800).correlation.candidates);
    EXPECT_EQ(preset.restarts, 3 * RobustSearch(1000, 800).restarts / 2);

    const CliOptions changed = parseCliOptions({"--robust", "--bits", "10", "--restarts", "2", "--stall", "9",
                                                "--generations", "500", "--population", "30"})
                                   .options;
    const SearchConfiguration mixed = changed.configuration(1000, 800);
    EXPECT_EQ(mixed.bitsPerCoordinate, 10);
    EXPECT_EQ(mixed.restarts, 2);
    EXPECT_EQ(mixed.run.stallGenerations, 9);
    EXPECT_EQ(mixed.run.generations, 500);
    EXPECT_EQ(mixed.run.populationSize, 30);

    const SearchConfiguration alone =
        parseCliOptions({"--fitness", "ncc", "--refine"}).options.configuration(721, 175);
    EXPECT_EQ(alone.bitsPerCoordinate, 8);
    EXPECT_FALSE(alone.isExact());
    EXPECT_TRUE(alone.correlation.refine);
    EXPECT_FALSE(alone.correlation.mask || alone.correlation.pyramid);
    EXPECT_EQ(alone.restarts, 0);
    EXPECT_EQ(alone.correlation.candidates, 1);

    const CliParseResult coarseOptions =
        parseCliOptions({"--fitness", "ncc", "--pyramid", "--candidates", "5", "--restarts", "6", "--stall", "9"});
    ASSERT_EQ(coarseOptions.error, "");
    const SearchConfiguration coarse = coarseOptions.options.configuration(721, 175);
    EXPECT_TRUE(coarse.correlation.pyramid);
    EXPECT_EQ(coarse.correlation.candidates, 5);
    EXPECT_FALSE(coarse.correlation.cornerOcclusion || coarse.correlation.matchBlur);

    const SearchConfiguration finer =
        parseCliOptions({"--bits", "10", "--restarts", "3", "--stall", "20"}).options.configuration(721, 175);
    EXPECT_EQ(finer.measure, FitnessMeasure::AbsoluteDifference);
    EXPECT_FALSE(finer.isExact());
    // Restarts of the exact genome answer with the best population, not the last.
    EXPECT_FALSE(parseCliOptions({"--restarts", "3", "--stall", "20"}).options.configuration(1, 1).answerIsElite());
}

struct SeedListCase {
    const char *text;
    std::vector<std::uint32_t> seeds; // in the order first given
};

// Checks the order and the number of seeds. A seed keeps the place where it was first given, and
// later mentions of it, alone or inside a range, add nothing.
TEST(CliOptionsTest, SeedsGivenAgainRunOnceAndCountOnce)
{
    // In "10,1-20,15" the 10 runs first, the range then adds 1 to 20 without 10, and the 15 adds
    // nothing. "0-7" at the end of its list fills in just 0 and 7, the two seeds not yet given.
    // The last case ends at the largest 32-bit value, where a 32-bit counter that steps past the
    // end of the range would wrap to 0.
    const SeedListCase cases[] = {
        {"5,3,5", {5, 3}},
        {"1-4,3-6", {1, 2, 3, 4, 5, 6}},
        {"3-6,1-4", {3, 4, 5, 6, 1, 2}},
        {"10,1-20,15", {10, 1, 2, 3, 4, 5, 6, 7, 8, 9, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20}},
        {"1-2,5-6,3-4,0-7", {1, 2, 5, 6, 3, 4, 0, 7}},
        {"4294967294-4294967295,4294967295", {4294967294u, 4294967295u}},
    };
    for (const SeedListCase &c : cases) {
        const CliParseResult result = parseCliOptions({"--seeds", c.text});
        ASSERT_EQ(result.error, "") << c.text;
        EXPECT_EQ(result.options.batchSeeds(), c.seeds) << c.text;
    }
    // Duplicates do not count toward the limit, however often repeated.
    std::string repeated = "1-600000";
    // Makes 201 copies of the same range. Counted one by one they would be 120,600,000 seeds, far
    // over the limit of 1,000,000; the distinct ones are 600,000.
    for (int i = 0; i < 200; ++i)
        repeated += ",1-600000";
    const CliParseResult many = parseCliOptions({"--seeds", repeated});
    ASSERT_EQ(many.error, "");
    EXPECT_EQ(many.options.batchSeeds().size(), 600000u);
    // 0-999999 is exactly 1,000,000 seeds, the most allowed. The repeated 999999 must not push it
    // over.
    EXPECT_EQ(parseCliOptions({"--seeds", "0-999999,999999"}).error, "");
}

TEST(CliOptionsTest, BatchOptionsAreTakenAndSpanEveryCombination)
{
    const CliParseResult result = parseCliOptions(
        {"--seeds", "1-3,10,2", "--population", "20,50", "--cross-rate=0.6,0.9", "--mutation-rate", "0.02",
         "--jobs", "3", "--truth", "12,-4.5,1.25,345.5", "--tolerance", "2,0.1,1", "--results", "r.csv",
         "--report", "R.SVG", "--shard", "2/5", "--stop-fitness", "0.95", "--stall", "40", "--json"});
    ASSERT_EQ(result.error, "");
    const CliOptions &options = result.options;
    EXPECT_TRUE(options.isBatch());
    EXPECT_EQ(options.batchSeeds(), (std::vector<std::uint32_t>{1, 2, 3, 10})) << "a seed given again runs once";
    EXPECT_EQ(options.lists.populationSizes, (std::vector<int>{20, 50}));
    EXPECT_EQ(options.lists.crossRates, (std::vector<double>{0.6, 0.9}));
    EXPECT_EQ(options.jobs, std::optional<int>(3));
    ASSERT_TRUE(options.truth.has_value());
    EXPECT_EQ(options.truth->x, 12.0);
    EXPECT_EQ(options.truth->y, -4.5);
    EXPECT_EQ(options.truth->scale, 1.25);
    EXPECT_EQ(options.truth->angle, -14.5) << "angles are signed";
    EXPECT_EQ(options.tolerance.centrePixels, 2.0);
    EXPECT_EQ(options.tolerance.scale, 0.1);
    EXPECT_EQ(options.tolerance.angleDegrees, 1.0);
    EXPECT_EQ(options.shard, std::optional(std::make_pair(2, 5)));
    EXPECT_EQ(options.lists.of(SweptOption::StopFitness), std::vector<SweptValue>{0.95});
    EXPECT_EQ(options.lists.of(SweptOption::Stall), std::vector<SweptValue>{40});
    EXPECT_TRUE(options.json);

    // --runs counts from --seed, or from 1.
    EXPECT_EQ(parseCliOptions({"--runs", "3", "--seed", "7"}).options.batchSeeds(),
              (std::vector<std::uint32_t>{7, 8, 9}));
    EXPECT_EQ(parseCliOptions({"--runs", "2"}).options.batchSeeds(), (std::vector<std::uint32_t>{1, 2}));

    const CliParseResult merge = parseCliOptions({"merge", "a.csv", "b.csv", "--report", "m.png", "--json"});
    ASSERT_EQ(merge.error, "");
    EXPECT_EQ(merge.options.command, CliCommand::Merge);
    EXPECT_EQ(merge.options.mergeFiles, (std::vector<std::string>{"a.csv", "b.csv"}));
    EXPECT_EQ(merge.options.reportPath, "m.png");
    EXPECT_TRUE(merge.options.json);
}

struct ListCase {
    Arguments arguments;
    SweptOption option;
    // A plain number stands for one value and a pair in braces for one range, so {0.95, 1} is two
    // settings and {{0.25, 1}, {1, 2}} is two as well.
    std::vector<SweptValue> firstValues; // of the setting of each distinct value, in the plan's order
};

// Each case sweeps one option and goes through three checks: the plan has one setting for each
// distinct value, the setting records no option that was not swept, and a list cut down to one
// value is a single run and not a batch.
TEST(CliOptionsTest, EveryNumericSearchOptionTakesAListThatMakesABatchOfEveryValue)
{
    using enum SweptOption;
    // The option and its list have to be the last two arguments of a case, because the loop takes
    // the name from the last but one and shortens the last. The expected values are sorted and
    // free of repeats, whatever the order typed: "300,100,300" gives 100 and 300. Ranges sort by
    // their lower end first, so -180,180 comes before -15,15.
    const ListCase cases[] = {
        {{"--generations", "300,100,300"}, MaxGenerations, {100, 300}},
        {{"--stop-fitness", "1,0.95"}, StopFitness, {0.95, 1}},
        {{"--stall", "15,0"}, Stall, {0, 15}},
        {{"--robust", "--restarts", "8,4"}, Restarts, {4, 8}},
        {{"--bits", "12,8,10"}, Bits, {8, 10, 12}},
        {{"--robust", "--candidates", "3,1"}, Candidates, {1, 3}},
        {{"--robust", "--instances", "2,1"}, Instances, {1, 2}},
        // Ranges apart by ':', each MIN,MAX.
        {{"--robust", "--scale-range", "1,2:0.25,1"}, ScaleRange, {{0.25, 1}, {1, 2}}},
        {{"--robust", "--angle-range", "-15,15:-180,180:-15,15"}, AngleRange, {{-180, 180}, {-15, 15}}},
    };
    for (const ListCase &c : cases) {
        SCOPED_TRACE(c.arguments[c.arguments.size() - 2]);
        const CliParseResult result = parseCliOptions(c.arguments);
        ASSERT_EQ(result.error, "");
        EXPECT_TRUE(result.options.isBatch());
        std::vector<SweptValue> values;
        for (const RunSetting &setting : planSettings(result.options.settingLists())) {
            values.push_back(*setting.value(c.option));
            // An option that was not given must be absent from the setting, not present with its
            // default. That also holds for what --robust implies: the preset's restarts do not
            // appear in the settings of a --candidates sweep.
            for (const SweptOptionInfo &other : sweptOptions())
                EXPECT_EQ(setting.value(other.id).has_value(), other.id == c.option) << "only what was given";
        }
        EXPECT_EQ(values, c.firstValues);

        // One value is a single run, configured as the list's first setting would be.
        Arguments single = c.arguments;
        // Uses the enum's value as an index, so the rows of sweptOptions() have to stay in the
        // order of SweptOption.
        const bool range = sweptOptions()[static_cast<std::size_t>(c.option)].range;
        // Keeps the value typed first: "300,100,300" becomes "300". A range has a comma inside it,
        // so its list is cut at ':' and "1,2:0.25,1" becomes "1,2"; cutting at the comma would
        // leave "1", which is no range.
        single.back() = single.back().substr(0, single.back().find(range ? ':' : ','));
        const CliOptions one = parseCliOptions(single).options;
        EXPECT_FALSE(one.isBatch());
        // The two ways to a configuration, directly from the options and through the setting that
        // a batch would resolve, must agree. Otherwise a run repeated alone could differ from the
        // same run inside a batch.
        EXPECT_TRUE(one.configuration(721, 175)
                    == resolveSetting(one.baseRequest(), one.firstSetting(), 721, 175).configuration);
    }

    // The bound counts distinct settings times seeds, checked before any setting is resolved.
    std::string stalls;
    // Builds "1,2,...,400". It starts at 1 because a stall of 0 together with restarts is refused,
    // and that error would hide the one wanted here.
    for (int i = 1; i <= 400; ++i)
        stalls += (i > 1 ? "," : "") + std::to_string(i);
    // 400 stalls x 3 restarts x 1000 seeds are 1,200,000 runs, over the limit.
    EXPECT_EQ(parseCliOptions({"--runs", "1000", "--stall", stalls, "--restarts", "1,2,3"}).error,
              "the batch has more than 1000000 runs");
    // The second 2 among the restarts does not count, so this is 400 x 3 x 800 = 960,000 runs and
    // passes. Counting it would give 1,280,000 and an error.
    EXPECT_EQ(parseCliOptions({"--runs", "800", "--stall", stalls, "--restarts", "1,2,3,2"}).error, "");
}

struct PositionalCase {
    Arguments arguments;
    std::vector<std::string> pictures;
    std::string templ;
    bool folderRun;
};

void PrintTo(const PositionalCase &c, std::ostream *out)
{
    printArguments(c.arguments, out);
}

class CliOptionsPositionalTest : public testing::TestWithParam<PositionalCase> {};

TEST_P(CliOptionsPositionalTest, FilesWithoutAnOptionAreThePicturesAndThenTheTemplate)
{
    const PositionalCase &c = GetParam();
    const CliParseResult result = parseCliOptions(c.arguments);
    ASSERT_EQ(result.error, "");
    EXPECT_EQ(result.options.picturePaths, c.pictures);
    EXPECT_EQ(result.options.picturePath, c.pictures.empty() ? "" : c.pictures.front());
    EXPECT_EQ(result.options.templatePath, c.templ);
    EXPECT_EQ(result.options.folderRun, c.folderRun);
    EXPECT_FALSE(result.options.isBatch()) << "threads, shards and results belong to the pictures";
}

INSTANTIATE_TEST_SUITE_P(
    Files, CliOptionsPositionalTest,
    testing::Values(PositionalCase{{"p.png"}, {"p.png"}, "", false},
                    PositionalCase{{"p.png", "t.png"}, {"p.png"}, "t.png", false},
                    PositionalCase{{"--seed", "3", "p.png", "--quiet", "t.png"}, {"p.png"}, "t.png", false},
                    PositionalCase{{"--template", "t.png", "a.png", "b.png", "c.png"}, {"a.png", "b.png", "c.png"}, "t.png", true},
                    PositionalCase{{"--picture", "a.png", "--picture=b.png", "--jobs", "2"}, {"a.png", "b.png"}, "", true},
                    PositionalCase{{"--picture", "a.png", "b.png", "t.png", "--results", "r.csv"}, {"a.png", "b.png"}, "t.png", true},
                    PositionalCase{{"--picture-list", "list.txt", "--shard", "2/3"}, {}, "", true},
                    PositionalCase{{"/", "./-t.png"}, {"/"}, "./-t.png", true}));

INSTANTIATE_TEST_SUITE_P(
    ManyPictures, CliOptionsBadArgumentsTest,
    testing::Values(
        BadArgumentsCase{{"a.png", "b.png", "c.png"}, "unexpected argument 'c.png' (several pictures need --template FILE)"},
        BadArgumentsCase{{"a.png", "-t.png"}, "unexpected argument '-t.png'"},
        BadArgumentsCase{{"a.png", "--bogus", "--population", "0"}, "unknown option '--bogus'"},
        BadArgumentsCase{{"a.png", "b.png", "--template", "t.png", "--population", "5,6"},
                         "--population, --cross-rate, --mutation-rate: many pictures are searched with one value of each"},
        BadArgumentsCase{{"--picture-list", "l", "--robust", "--restarts", "4,5"},
                         "--restarts: many pictures are searched with one value of each option"},
        BadArgumentsCase{{"--picture-list", "l", "--runs", "3"}, "--runs: many pictures are searched with one seed each (give --seed)"},
        BadArgumentsCase{{"--picture-list", "l", "--trace", "t.csv"}, "--trace: writes the trace of a single run, not of many pictures"},
        BadArgumentsCase{{"--picture-list", "l", "--report", "r.svg"}, "--report: charts a batch of runs, not many pictures"},
        BadArgumentsCase{{"--picture-list", "l", "--robust", "--truth", "absent"}, "--truth: is the placement in one picture, not in many"},
        BadArgumentsCase{{"--picture-list", "l", "--picture-list", "m"}, "--picture-list: given more than once"},
        BadArgumentsCase{{"x.csv", "merge", "a.csv"}, "unexpected argument 'x.csv'"}));

TEST(CliOptionsTest, ControlCharactersInArgumentsAreEscapedToKeepOneLine)
{
    EXPECT_EQ(parseCliOptions({"--population", "1\n2"}).error, "--population: '1\\n2' is not a whole number");
    EXPECT_EQ(parseCliOptions({"--bo\rgus"}).error, "unknown option '--bo\\x0dgus'");
    EXPECT_EQ(parseCliOptions({"a", "b", "x\ty"}).error,
              "unexpected argument 'x\\x09y' (several pictures need --template FILE)");
}

TEST(CliOptionsTest, HelpStatesLimitsDefaultsAndExitCodes)
{
    const std::string help = cliHelpText();
    for (const char *expected : {"--picture FILE", "--template FILE", "--population N", "--generations N",
                                 "--cross-rate R", "--mutation-rate R", "--seed S", "--trace FILE",
                                 "--annotate FILE", "--quiet", "--help", "--version", "32767", "64000000",
                                 "8421504", "0.99", "Exit status: 0", "--json", "--stop-fitness F", "--stall N",
                                 "--runs N", "--seeds LIST", "--jobs J", "--truth X,Y,SCALE,ANGLE",
                                 "--tolerance PX,SCALE,DEG", "--results FILE", "--report FILE", "--shard K/N",
                                 "merge FILE", "top-left corner", "(x + W/2, y + H/2)", "130"}) {
        EXPECT_NE(help.find(expected), std::string::npos) << expected;
    }
    EXPECT_EQ(help.back(), '\n');
}

} // namespace
