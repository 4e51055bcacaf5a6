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
    EXPECT_EQ(options.populationSize, 50);
    EXPECT_EQ(options.generations, 300);
    EXPECT_EQ(options.crossRate, 0.8);
    EXPECT_EQ(options.mutationRate, 0.01);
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
    EXPECT_EQ(options.populationSize, 200);
    EXPECT_EQ(options.generations, 1);
    EXPECT_EQ(options.crossRate, 1.0);
    EXPECT_EQ(options.mutationRate, 0.0);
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
    int populationSize;
    int generations;
    double crossRate;
    double mutationRate;
    std::optional<std::uint32_t> seed;
};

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
    EXPECT_EQ(result.options.populationSize, c.populationSize);
    EXPECT_EQ(result.options.generations, c.generations);
    EXPECT_EQ(result.options.crossRate, c.crossRate);
    EXPECT_EQ(result.options.mutationRate, c.mutationRate);
    EXPECT_EQ(result.options.seed, c.seed);
}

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

TEST(CliOptionsTest, ValueMayStartWithOneDash)
{
    const CliParseResult result = parseCliOptions({"--trace", "-", "--picture", "-odd.png"});
    ASSERT_EQ(result.error, "");
    EXPECT_EQ(result.options.tracePath, std::optional<std::string>("-"));
    EXPECT_EQ(result.options.picturePath, "-odd.png");
}

TEST(CliOptionsTest, ValueAfterEqualsMayStartWithTwoDashes)
{
    const CliParseResult result = parseCliOptions({"--trace=--odd.csv"});
    ASSERT_EQ(result.error, "");
    EXPECT_EQ(result.options.tracePath, std::optional<std::string>("--odd.csv"));
}

struct BadArgumentsCase {
    Arguments arguments;
    std::string error;
};

void PrintTo(const BadArgumentsCase &c, std::ostream *out)
{
    printArguments(c.arguments, out);
}

class CliOptionsBadArgumentsTest : public testing::TestWithParam<BadArgumentsCase> {};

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
        BadArgumentsCase{{"picture.png"}, "unexpected argument 'picture.png'"},
        BadArgumentsCase{{"--"}, "unexpected argument '--'"},
        BadArgumentsCase{{""}, "unexpected argument ''"},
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
        BadArgumentsCase{{"--cross-rate", "0,5"}, "--cross-rate: '0,5' is not a number"},
        BadArgumentsCase{{"--cross-rate", "0x1p-1"}, "--cross-rate: '0x1p-1' is not a number"},
        BadArgumentsCase{{"--mutation-rate", "abc"}, "--mutation-rate: 'abc' is not a number"},
        BadArgumentsCase{{"--mutation-rate", "80"}, "--mutation-rate: '80' is not between 0 and 1"},
        BadArgumentsCase{{"--picture", ""}, "--picture: the file name is empty"},
        BadArgumentsCase{{"--annotate="}, "--annotate: the file name is empty"},
        BadArgumentsCase{{"--quiet=yes"}, "--quiet: takes no value"},
        BadArgumentsCase{{"--seed", "1", "--seed", "1"}, "--seed: given more than once"},
        BadArgumentsCase{{"--quiet", "--quiet"}, "--quiet: given more than once"},
        // The first problem wins, whatever follows it.
        BadArgumentsCase{{"--population", "0", "--bogus"}, "--population: '0' is not between 1 and 200"},
        BadArgumentsCase{{"--help", "--bogus"}, "unknown option '--bogus'"}));

TEST(CliOptionsTest, ControlCharactersInArgumentsAreEscapedToKeepOneLine)
{
    EXPECT_EQ(parseCliOptions({"--population", "1\n2"}).error, "--population: '1\\n2' is not a whole number");
    EXPECT_EQ(parseCliOptions({"--bo\rgus"}).error, "unknown option '--bo\\x0dgus'");
    EXPECT_EQ(parseCliOptions({"x\ty"}).error, "unexpected argument 'x\\x09y'");
}

TEST(CliOptionsTest, HelpStatesLimitsDefaultsAndExitCodes)
{
    const std::string help = cliHelpText();
    for (const char *expected : {"--picture FILE", "--template FILE", "--population N", "--generations N",
                                 "--cross-rate R", "--mutation-rate R", "--seed S", "--trace FILE",
                                 "--annotate FILE", "--quiet", "--help", "--version", "32767", "16777216",
                                 "8421504", "0.99", "Exit status: 0"}) {
        EXPECT_NE(help.find(expected), std::string::npos) << expected;
    }
    EXPECT_EQ(help.back(), '\n');
}

} // namespace
