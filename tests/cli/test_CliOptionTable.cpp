// The option table against the parser and the help page made from it: every
// declared option is listed once, parsed, and named where "merge" says so.
#include "CliOptionTable.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Collects the addresses of the table's own rows, not copies, so that a test can check that
// findCliOption returns the very same row.
std::vector<const CliOptionRow *> declaredOptions()
{
    std::vector<const CliOptionRow *> options;
    for (const CliOptionRow &row : cliOptionRows()) {
        if (row.isOption())
            options.push_back(&row);
    }
    return options;
}

std::vector<std::string> helpLines()
{
    std::vector<std::string> lines;
    std::istringstream help(cliHelpText());
    for (std::string line; std::getline(help, line);)
        lines.push_back(line);
    return lines;
}

TEST(CliOptionTableTest, OptionsAreNamedOnceAndDeclareHowTheyAreRead)
{
    std::set<std::string_view> names;
    for (const CliOptionRow *option : declaredOptions()) {
        EXPECT_EQ(option->name.substr(0, 2), "--") << option->name;
        // insert() reports false in `second` when the name is already in the set, which is how a
        // second declaration shows.
        EXPECT_TRUE(names.insert(option->name).second) << option->name << " is declared twice";
        EXPECT_NE(option->read, nullptr) << option->name;
        EXPECT_FALSE(option->help.empty()) << option->name;
        EXPECT_EQ(findCliOption(option->name), option);
    }
    EXPECT_EQ(findCliOption("--bogus"), nullptr);
    EXPECT_EQ(findCliOption(""), nullptr);
}

TEST(CliOptionTableTest, HelpListsEveryDeclaredOptionExactlyOnce)
{
    const std::vector<std::string> lines = helpLines();
    for (const CliOptionRow *option : declaredOptions()) {
        // The space at the end keeps one name from matching a longer one: "  --seed " does not fit
        // the entry of --seeds.
        std::string start = "  ";
        start += option->name;
        start += ' ';
        const std::string label = option->takesValue() ? start + std::string(option->valueName) + ' ' : start;
        int entries = 0;
        for (const std::string &line : lines) {
            // An entry starts with the name and its value; "--cross-rate," in a note is not one.
            if (line.rfind(start, 0) == 0) {
                EXPECT_EQ(line.rfind(label, 0), 0u) << "the value name is missing: " << line;
                ++entries;
            }
        }
        EXPECT_EQ(entries, 1) << label;
    }
}

// The reverse of the test before: it starts from the help page and looks each entry up in the
// table.
TEST(CliOptionTableTest, HelpListsNoOptionThatIsNotDeclared)
{
    for (const std::string &line : helpLines()) {
        if (line.rfind("  --", 0) != 0)
            continue;
        // Cuts the name out between the two spaces of indent and the next space or comma. In "
        // --cross-rate, x" the comma is at 14, so 12 characters are taken.
        const std::string name = line.substr(2, line.find_first_of(" ,", 2) - 2);
        EXPECT_NE(findCliOption(name), nullptr) << line;
    }
}

TEST(CliOptionTableTest, MergeUsageNamesExactlyTheOptionsOfMerge)
{
    const std::vector<std::string> lines = helpLines();
    ASSERT_GE(lines.size(), 2u);
    // The usage line of merge and the lines that continue it.
    std::string mergeUsage = lines[1];
    // The usage goes on for as long as the first character after the indent is '['; a blank line
    // or other text ends it.
    for (std::size_t i = 2; i < lines.size() && lines[i].find_first_not_of(' ') != std::string::npos
         && lines[i][lines[i].find_first_not_of(' ')] == '[';
         ++i)
        mergeUsage += lines[i];
    ASSERT_NE(mergeUsage.find("gamatch-cli merge"), std::string::npos);
    for (const CliOptionRow *option : declaredOptions()) {
        // An option stands as "[--name]" or "[--name VALUE]". Asking for the ']' or the space
        // after the name keeps --seed from being found inside "[--seeds".
        std::string opening = "[";
        opening += option->name;
        const bool named = mergeUsage.find(opening + "]") != std::string::npos
            || mergeUsage.find(opening + " ") != std::string::npos;
        EXPECT_EQ(named, option->forMerge) << option->name;
    }
}

TEST(CliOptionTableTest, ParserKnowsEveryDeclaredOption)
{
    // The value "1" does not suit every option, and some need others beside them, so an error is
    // allowed here. Only the three messages about the option's name or form fail the test.
    for (const CliOptionRow *option : declaredOptions()) {
        std::vector<std::string> arguments{std::string(option->name)};
        if (option->takesValue())
            arguments.push_back("1");
        const std::string error = parseCliOptions(arguments).error;
        EXPECT_EQ(error.find("unknown option"), std::string::npos) << error;
        EXPECT_EQ(error.find("missing value"), std::string::npos) << error;
        EXPECT_EQ(error.find("takes no value"), std::string::npos) << error;
    }
}

TEST(CliOptionTableTest, SweptOptionsTakeNameBoundsAndMemberFromTheirSettingRow)
{
    for (const SweptOptionInfo &info : sweptOptions()) {
        SCOPED_TRACE(info.option);
        const CliOptionRow *row = findCliOption(info.option);
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->swept, info.id);
        EXPECT_TRUE(row->sweepable);
        EXPECT_EQ(row->sets, info.member);
        ASSERT_NE(info.apply, nullptr);
        // Both bounds are taken; the batch's setting holds what was typed.
        const std::string low = boundText(info.lowest);
        const std::string high = boundText(info.highest);
        const CliParseResult parsed = parseCliOptions({std::string(info.option), info.range ? low + "," + high : low});
        const std::vector<SweptValue> expected{info.range ? SweptValue(info.lowest, info.highest) : SweptValue(info.lowest)};
        EXPECT_EQ(parsed.options.settingLists().of(info.id), expected) << parsed.error;
        if (!info.range) {
            EXPECT_EQ(parseCliOptions({std::string(info.option), low + "," + high}).options.settingLists().of(info.id),
                      (std::vector<SweptValue>{info.lowest, info.highest}));
        }
        // Just past the highest is refused, naming the bounds the row declares.
        const std::string past = boundText(info.whole ? info.highest + 1 : info.highest * 1.5 + 1);
        const std::string error = parseCliOptions({std::string(info.option), info.range ? low + "," + past : past}).error;
        EXPECT_NE(error.find(high), std::string::npos) << error;
    }
}

TEST(CliOptionTableTest, EveryFlagOfTheSearchSetsTheRequestMemberItsRowNames)
{
    using Member = bool SearchRequest::*;
    const std::map<std::string_view, Member> members{
        {"SearchRequest::robust", &SearchRequest::robust},
        {"SearchRequest::allRestarts", &SearchRequest::allRestarts},
        {"SearchRequest::poseGrid", &SearchRequest::poseGrid},
        {"SearchRequest::mask", &SearchRequest::mask},
        {"SearchRequest::refine", &SearchRequest::refine},
        {"SearchRequest::pyramid", &SearchRequest::pyramid},
        {"SearchRequest::cornerOcclusion", &SearchRequest::cornerOcclusion},
        {"SearchRequest::matchBlur", &SearchRequest::matchBlur},
        {"SearchRequest::colour", &SearchRequest::colour},
    };
    std::size_t flags = 0;
    for (const CliOptionRow *row : declaredOptions()) {
        if (row->takesValue() || row->sets.empty())
            continue;
        ++flags;
        ASSERT_TRUE(members.contains(row->sets)) << row->name << " sets " << row->sets;
        // A flag alone may be refused for what it needs; the request still shows what it set.
        const SearchRequest request = parseCliOptions({std::string(row->name)}).options.baseRequest();
        for (const auto &[name, member] : members)
            EXPECT_EQ(request.*member, name == row->sets) << row->name << ", " << name;
    }
    EXPECT_EQ(flags, members.size());
    EXPECT_EQ(parseCliOptions({"--fitness", "ncc"}).options.baseRequest().measure, FitnessMeasure::Correlation);
}

TEST(CliOptionTableTest, HelpFillsInEveryBoundAndDefault)
{
    for (const CliOptionRow &row : cliOptionRows())
        EXPECT_EQ(filledHelp(row).find('{'), std::string::npos) << row.name << ": " << filledHelp(row);
    const std::string help = cliHelpText();
    for (const char *line : {"individuals, 1 to 200 (default 50)", "most generations, at least 1 (default 300)",
                             "the scales searched, within 0.25 to 4 (default 1,2; with ncc)",
                             "bits per coordinate, scale and angle, 1 to 12 (default 8)", "0.6 of each side"})
        EXPECT_NE(help.find(line), std::string::npos) << line;
}

TEST(CliOptionTableTest, TheCommittedOptionManualIsTheGeneratedOne)
{
    std::ifstream committed(GAMATCH_OPTION_MANUAL, std::ios::binary);
    ASSERT_TRUE(committed) << GAMATCH_OPTION_MANUAL;
    std::ostringstream text;
    text << committed.rdbuf();
    EXPECT_EQ(text.str(), cliOptionManual()) << "regenerate it: gamatch-cli --help-markdown > docs/manual-options.md";
}

} // namespace
