// The results of many pictures read back as written: every instance, the
// presence or its absence, an unread picture's error, and names that need
// quoting; and the files that are refused.
#include "FolderResults.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

PictureResult searched(std::size_t number, std::string picture, int instances)
{
    PictureResult result;
    result.number = number;
    result.picture = std::move(picture);
    result.seed = 4294967295u;
    result.generations = 123;
    result.cpuSeconds = 0.1 + 0.2;
    result.wallSeconds = 1.0 / 3.0;
    for (int i = 0; i < instances; ++i) {
        FoundInstance found{{10.5 + i, -3.25, 26.5 + i, 12.75, 1.0 / 7.0, -179.99}, 0.98765432101234567,
                            RunPresence{i == 0, 0.9 - 0.1 * i}};
        result.instances.push_back(found);
    }
    return result;
}

std::string fileOf(const std::vector<PictureResult> &results)
{
    std::string text = std::string(FolderResultsHeader) + "\n";
    for (const PictureResult &result : results)
        text += folderResultsRows(result) + "\n";
    return text;
}

void expectSame(const PictureResult &a, const PictureResult &b)
{
    EXPECT_EQ(a.number, b.number);
    EXPECT_EQ(a.picture, b.picture);
    EXPECT_EQ(a.error, b.error);
    EXPECT_EQ(a.seed, b.seed);
    EXPECT_EQ(a.generations, b.generations);
    EXPECT_EQ(a.cpuSeconds, b.cpuSeconds);
    EXPECT_EQ(a.wallSeconds, b.wallSeconds);
    ASSERT_EQ(a.instances.size(), b.instances.size());
    for (std::size_t i = 0; i < a.instances.size(); ++i) {
        const FoundInstance &x = a.instances[i];
        const FoundInstance &y = b.instances[i];
        EXPECT_EQ(x.placement.x, y.placement.x);
        EXPECT_EQ(x.placement.centreY, y.placement.centreY);
        EXPECT_EQ(x.placement.scale, y.placement.scale);
        EXPECT_EQ(x.placement.angle, y.placement.angle);
        EXPECT_EQ(x.fitness, y.fitness);
        ASSERT_EQ(x.presence.has_value(), y.presence.has_value());
        if (x.presence) {
            EXPECT_EQ(x.presence->present, y.presence->present);
            EXPECT_EQ(x.presence->confidence, y.presence->confidence);
        }
    }
}

TEST(FolderResultsTest, EveryKindOfRowReadsBackExactly)
{
    PictureResult exact = searched(3, "plain.png", 1);
    exact.instances.front().presence.reset();
    PictureResult unread;
    unread.number = 4;
    unread.picture = "broken.png";
    unread.error = "cannot decode the image (Unsupported image format, \"really\")";
    const std::vector<PictureResult> written{
        searched(1, "photos/a.png", 3),
        searched(2, "odd, \"quoted\"\nname.png", 2),
        exact,
        unread,
    };
    const FolderResultsRead read = parseFolderResults(fileOf(written));
    ASSERT_EQ(read.error, "");
    ASSERT_EQ(read.pictures.size(), written.size());
    for (std::size_t i = 0; i < written.size(); ++i) {
        SCOPED_TRACE(written[i].picture);
        expectSame(read.pictures[i], written[i]);
    }
    EXPECT_TRUE(read.pictures[0].present());
    EXPECT_FALSE(read.pictures[2].present()) << "the exact search judges no presence";
    EXPECT_FALSE(read.pictures[3].searched());
}

TEST(FolderResultsTest, BrokenFilesAreRefusedNamingTheRecord)
{
    const std::string header = std::string(FolderResultsHeader) + "\n";
    const std::string good = folderResultsRows(searched(1, "a.png", 1)) + "\n";
    const std::string second = folderResultsRows(searched(1, "a.png", 2));
    const std::string secondRow = second.substr(second.find('\n') + 1) + "\n";
    struct Case {
        std::string text;
        std::string error;
    };
    const Case cases[] = {
        {"number,picture\n", "line 1: not a results file of many pictures (the header differs)"},
        {header + "1,\"a.png,,\n", "a quoted field does not end"},
        {header + "1,a.png,1\n", "record 2: has 3 fields, not 17"},
        {header + secondRow, "record 2: instance 2 out of turn"},
        {header + good + good, "record 3: instance 1 out of turn"},
        {header + "0" + good.substr(1), "record 2: bad number"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        const FolderResultsRead read = parseFolderResults(c.text);
        EXPECT_EQ(read.error, c.error);
        EXPECT_TRUE(read.pictures.empty());
    }
    EXPECT_EQ(parseFolderResults(header + good + secondRow).pictures.front().instances.size(), 2u);
}

} // namespace
