// What a results file says its runs measured: written and read back
// exactly, names of any bytes included; only what the program writes is
// read; two runs compare when all but the names agree; an image's identity
// is its pixels, not how its rows are laid out in memory.
#include "ResultsCsv.h"
#include "ResultsFields.h"
#include "RunInputs.h"

#include <gtest/gtest.h>

#include <string>

namespace {

RunInputs robustInputs()
{
    RunInputs inputs;
    inputs.measure = "ncc";
    inputs.preset = "robust";
    inputs.components = "mask;refine;pyramid";
    inputs.picture = {"photos/a,b \"x\" 100%\n\xC3\xA9.png", 640, 480, "0123456789abcdef"};
    inputs.templ = {"", 32, 32, "fedcba9876543210"};
    return inputs;
}

RunRecord runWith(std::uint32_t seed, const std::shared_ptr<const RunInputs> &inputs)
{
    RunRecord record;
    record.seed = seed;
    record.bestFitnessSteps = {{0, 0.5}};
    record.inputs = inputs;
    return record;
}

std::string fileOf(const std::vector<RunRecord> &records)
{
    return resultsText(records, resultsLayoutOf(records));
}

TEST(RunInputs, ReadBackExactlyAndSharedByTheRunsOfAFile)
{
    const auto inputs = std::make_shared<const RunInputs>(robustInputs());
    const std::string text = fileOf({runWith(1, inputs), runWith(2, inputs), runWith(3, nullptr)});
    EXPECT_NE(text.find(",measure,preset,components,picture,picture_size,picture_hash,template,template_size,"
                        "template_hash,found_cpu_s,cpu_s,wall_s\n"),
              std::string::npos)
        << text;
    // The name's separator, quotes, percent sign and newline are escaped; other bytes stay.
    EXPECT_NE(text.find(",ncc,robust,mask;refine;pyramid,photos/a%2Cb %22x%22 100%25%0A\xC3\xA9.png,640x480,"),
              std::string::npos)
        << text;
    const ResultsReadResult read = parseResults(text);
    ASSERT_EQ(read.error, "");
    ASSERT_EQ(read.records.size(), 3u);
    ASSERT_NE(read.records[0].inputs, nullptr);
    EXPECT_EQ(*read.records[0].inputs, *inputs);
    EXPECT_EQ(read.records[0].inputs, read.records[1].inputs) << "one copy for the runs of one search";
    EXPECT_EQ(read.records[2].inputs, nullptr) << "a run merged from a file that did not say";
    EXPECT_EQ(fileOf(read.records), text);
}

TEST(RunInputs, FieldsTheProgramDoesNotWriteAreRefused)
{
    const RunInputs inputs = robustInputs();
    const std::vector<std::string> goodFields = splitFields(runInputsFields(&inputs), ',');
    const struct {
        std::size_t field;
        const char *value;
    } cases[] = {
        {0, "SAD"}, {0, ""}, {1, "fast"}, {2, "refine;mask"}, {2, "mask;mask"}, {2, "blur"}, {2, ""},
        {3, "a\"b"}, {3, "50%"}, {3, "%2"}, {3, "%41"}, {3, "%2c"}, {4, "0x480"}, {4, "640x32768"},
        {4, "640*480"}, {4, "+640x480"}, {5, "0123456789ABCDEF"}, {5, "0123"}, {8, ""},
    };
    std::shared_ptr<const RunInputs> read;
    ASSERT_TRUE(readRunInputs(goodFields, 0, nullptr, read));
    for (const auto &c : cases) {
        std::vector<std::string> fields = goodFields;
        fields[c.field] = c.value;
        EXPECT_FALSE(readRunInputs(fields, 0, nullptr, read)) << c.field << " = " << c.value;
    }
}

TEST(RunInputs, RunsCompareWhenAllButTheNamesAgree)
{
    const RunInputs first = robustInputs();
    const struct {
        void (*change)(RunInputs &);
        const char *difference;
    } cases[] = {
        {[](RunInputs &) {}, ""},
        {[](RunInputs &i) { i.picture.name = "elsewhere/a.png"; }, ""},
        {[](RunInputs &i) { i.measure = "sad"; }, "the measure sad, not ncc"},
        {[](RunInputs &i) { i.preset = "none"; }, "the preset none, not robust"},
        {[](RunInputs &i) { i.components = "mask"; }, "the components mask, not mask;refine;pyramid"},
        {[](RunInputs &i) { i.picture.width = 641; },
         "another picture: 641x480 with hash 0123456789abcdef, not 640x480 with hash 0123456789abcdef"},
        {[](RunInputs &i) { i.templ.hash = "0000000000000000"; },
         "another template: 32x32 with hash 0000000000000000, not 32x32 with hash fedcba9876543210"},
    };
    for (const auto &c : cases) {
        RunInputs run = first;
        c.change(run);
        EXPECT_EQ(inputsDifference(run, first), c.difference);
    }
}

TEST(RunInputs, AnImagesIdentityIsItsFormatAndPixels)
{
    QImage image(3, 2, QImage::Format_Grayscale8);
    image.fill(7);
    // The same pixels in rows padded otherwise: copied into a wider image's memory.
    QImage padded(5, 2, QImage::Format_Grayscale8);
    padded.fill(200);
    QImage view(padded.bits(), 3, 2, padded.bytesPerLine(), QImage::Format_Grayscale8);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            view.setPixel(x, y, image.pixel(x, y));
    const ImageIdentity identity = imageIdentity("a.png", image);
    EXPECT_EQ(identity.width, 3);
    EXPECT_EQ(identity.height, 2);
    EXPECT_EQ(identity.hash.size(), 16u);
    EXPECT_EQ(imageIdentity("b.png", view).hash, identity.hash);
    QImage changed = image;
    changed.setPixel(2, 1, qRgb(8, 8, 8));
    EXPECT_NE(imageIdentity("a.png", changed).hash, identity.hash);
    EXPECT_NE(imageIdentity("a.png", image.convertToFormat(QImage::Format_RGB32)).hash, identity.hash);
}

} // namespace
