/*
 * Feeds argument lists to the window's command-line parser and checks what comes back, one table
 * row per test. The test puts the program name in front of the row's arguments, parses them once,
 * and compares the result with the row's remaining fields. Rows share no state, so a new case
 * needs only a new row.
 */
#include "WindowCommandLine.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

using Action = WindowCommandLine::Action;

// Rows fill these fields by position, so a field added in the middle shifts the values of every
// row.
struct CommandLineCase {
    // Becomes the test's name suffix, so it must be unique and made of letters, digits or
    // underscores.
    const char *name;
    QStringList arguments;
    Action action;
    QString picture;
    QString templ;
    bool robust;
    // Empty when no seed is expected; "18" gives {18, 0}, "2891518/46372" gives {2891518, 46372}.
    std::optional<ClockSeed> seed;
    // A prefix only: "gamatch 1." leaves the rest of the version open, and an empty one skips the
    // check.
    QString textStart;
};

class WindowCommandLineTest : public testing::TestWithParam<CommandLineCase> {};

TEST_P(WindowCommandLineTest, ReadsFilesModeAndSeedOrSaysWhatToPrintOrRefuse)
{
    const CommandLineCase &c = GetParam();
    const WindowCommandLine line = parseWindowCommandLine(QStringList{"gamatch"} + c.arguments);
    EXPECT_EQ(line.action, c.action) << line.text.toStdString();
    // Help and refusal drop files already given: "--help a.png" expects an empty path.
    EXPECT_EQ(line.picturePath, c.picture);
    EXPECT_EQ(line.templatePath, c.templ);
    EXPECT_EQ(line.robust, c.robust);
    EXPECT_EQ(line.seed, c.seed);
    EXPECT_TRUE(c.textStart.isEmpty() || line.text.startsWith(c.textStart)) << line.text.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Arguments, WindowCommandLineTest,
    testing::Values(
        CommandLineCase{"Nothing", {}, Action::OpenWindow, "", "", false, std::nullopt, ""},
        CommandLineCase{"Picture", {"a.png"}, Action::OpenWindow, "a.png", "", false, std::nullopt, ""},
        CommandLineCase{"Both", {"a.png", "t.png", "--robust"}, Action::OpenWindow, "a.png", "t.png", true,
                        std::nullopt, ""},
        CommandLineCase{"Seed", {"--seed", "18"}, Action::OpenWindow, "", "", false, ClockSeed{18, 0}, ""},
        CommandLineCase{"ClockSeed", {"--seed=2891518/46372"}, Action::OpenWindow, "", "", false,
                        ClockSeed{2891518, 46372}, ""},
        CommandLineCase{"Help", {"--help", "a.png"}, Action::PrintHelp, "", "", false, std::nullopt,
                        "Usage: gamatch [options] [PICTURE [TEMPLATE]]"},
        CommandLineCase{"ShortHelp", {"-h"}, Action::PrintHelp, "", "", false, std::nullopt, "Usage: gamatch"},
        CommandLineCase{"Version", {"--version"}, Action::PrintVersion, "", "", false, std::nullopt, "gamatch 1."},
        CommandLineCase{"BadSeed", {"--seed", "-1"}, Action::Refuse, "", "", false, std::nullopt,
                        "--seed: '-1' is not S or TICK/DAY"},
        CommandLineCase{"UnknownOption", {"--fast"}, Action::Refuse, "", "", false, std::nullopt,
                        "Unknown option 'fast'"},
        CommandLineCase{"ThreeFiles", {"a", "b", "c"}, Action::Refuse, "", "", false, std::nullopt,
                        "unexpected argument 'c'"}),
    [](const testing::TestParamInfo<CommandLineCase> &info) { return info.param.name; });

} // namespace
