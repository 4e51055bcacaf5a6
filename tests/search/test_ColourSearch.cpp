// A search asked to read colour reads it only where the pictures hold
// some: the engine and the pictures prepared for a batch settle it alike,
// and the configuration they report is what was searched.
#include "CorrelationStrategy.h"
#include "PlacedPattern.h"
#include "PreparedPictures.h"
#include "SearchEngine.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

constexpr int Side = 32;
const ContinuousPlacement Truth{40.0, 30.0, 1.0, 0.0};

QImage colourPicture()
{
    return twoColourImage(120, 90, noisePattern);
}
QImage colourTemplate()
{
    return twoColourImage(Side, Side, placedFunction(Side, Side, Truth, noisePattern));
}
QImage grayPicture()
{
    return grayImage(120, 90, noisePattern);
}
QImage grayTemplate()
{
    return placedTemplate(Side, Truth, noisePattern);
}

SearchConfiguration colourSearch(bool colour)
{
    SearchRequest request;
    request.robust = true;
    request.colour = colour;
    const ResolvedSearch resolved = resolveSearch(request, 120, 90);
    EXPECT_EQ(resolved.error, "");
    return resolved.configuration;
}

struct PicturesCase {
    const char *name;
    bool colourPicture;
    bool colourTemplate;
};

class ColourSettled : public testing::TestWithParam<PicturesCase> {};

TEST_P(ColourSettled, OnlyWherePictureAndTemplateHoldColour)
{
    const PicturesCase &c = GetParam();
    const QImage picture = c.colourPicture ? colourPicture() : grayPicture();
    const QImage templ = c.colourTemplate ? colourTemplate() : grayTemplate();
    const bool expected = c.colourPicture && c.colourTemplate;

    SearchEngine own;
    own.configure(colourSearch(true));
    own.setPictures(picture, templ);
    EXPECT_EQ(own.configuration().correlation.colour, expected);

    const auto prepared = std::make_shared<const PreparedPictures>(picture, templ, colourSearch(true));
    SearchEngine sharing;
    sharing.sharePictures(prepared);
    sharing.configure(colourSearch(true));
    EXPECT_EQ(sharing.configuration().correlation.colour, expected);
    // The prepared pyramid is the one that search reads, in the channels it reads.
    const CorrelationPyramid *pyramid = prepared->pyramidFor(sharing.configuration());
    ASSERT_NE(pyramid, nullptr);
    EXPECT_EQ(pyramid->fitnessAt(0).channels(), expected ? 3 : 1);
    EXPECT_EQ(prepared->pyramidFor(colourSearch(true)), pyramid) << "asked, it is settled alike";
    EXPECT_EQ(prepared->pyramidFor(colourSearch(false)) == nullptr, expected) << "a gray search reads no colour pyramid";
}

INSTANTIATE_TEST_SUITE_P(Pictures, ColourSettled,
                         testing::Values(PicturesCase{"BothColour", true, true},
                                         PicturesCase{"GrayPicture", false, true},
                                         PicturesCase{"GrayTemplate", true, false},
                                         PicturesCase{"BothGray", false, false}),
                         [](const testing::TestParamInfo<PicturesCase> &info) { return std::string(info.param.name); });

// The engine keeps what was asked: pictures with colour after gray ones are read in colour.
TEST(ColourSearch, TheAskOutlivesGrayPictures)
{
    SearchEngine engine;
    engine.setPictures(grayPicture(), grayTemplate());
    engine.configure(colourSearch(true));
    EXPECT_FALSE(engine.configuration().correlation.colour);
    engine.setPictures(colourPicture(), colourTemplate());
    EXPECT_TRUE(engine.configuration().correlation.colour);
    engine.configure(colourSearch(false));
    EXPECT_FALSE(engine.configuration().correlation.colour);
}

TEST(ColourSearch, OnlyTheCorrelationReadsColour)
{
    SearchRequest request;
    request.colour = true;
    EXPECT_EQ(resolveSearch(request, 120, 90).error, "--colour: needs the correlation (--fitness ncc or --robust)");
    request.measure = FitnessMeasure::Correlation;
    const ResolvedSearch correlation = resolveSearch(request, 120, 90);
    EXPECT_EQ(correlation.error, "");
    EXPECT_TRUE(correlation.configuration.correlation.colour);
    EXPECT_FALSE(colourSearch(false).correlation.colour) << "the preset reads gray";
}

} // namespace
