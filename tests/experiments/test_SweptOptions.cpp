// The swept options' rows: each value a batch gives sets exactly the request
// member its row names, and nothing else; the defaults are the exact
// search's own.
#include "BatchPlan.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <optional>
#include <string>

namespace {

template <class Value>
std::optional<SweptValue> asSwept(const std::optional<Value> &value)
{
    return value ? std::optional(SweptValue(*value)) : std::nullopt;
}

std::optional<SweptValue> asSwept(const std::optional<std::pair<double, double>> &range)
{
    return range ? std::optional(SweptValue(range->first, range->second)) : std::nullopt;
}

// The member a row names, read back from a request as the value it holds.
std::optional<SweptValue> held(const SearchRequest &request, std::string_view member)
{
    using Reader = std::function<std::optional<SweptValue>(const SearchRequest &)>;
    const std::map<std::string_view, Reader> readers{
        {"SearchRequest::generations", [](const SearchRequest &r) { return asSwept(r.generations); }},
        {"SearchRequest::stopFitness", [](const SearchRequest &r) { return asSwept(r.stopFitness); }},
        {"SearchRequest::stallGenerations", [](const SearchRequest &r) { return asSwept(r.stallGenerations); }},
        {"SearchRequest::restarts", [](const SearchRequest &r) { return asSwept(r.restarts); }},
        {"SearchRequest::bitsPerCoordinate", [](const SearchRequest &r) { return asSwept(r.bitsPerCoordinate); }},
        {"SearchRequest::candidates", [](const SearchRequest &r) { return asSwept(r.candidates); }},
        {"SearchRequest::instances", [](const SearchRequest &r) { return asSwept(r.instances); }},
        {"SearchRequest::scaleRange", [](const SearchRequest &r) { return asSwept(r.scaleRange); }},
        {"SearchRequest::angleRange", [](const SearchRequest &r) { return asSwept(r.angleRange); }},
    };
    const auto reader = readers.find(member);
    EXPECT_NE(reader, readers.end()) << member;
    return reader == readers.end() ? std::nullopt : reader->second(request);
}

TEST(SweptOptionsTest, EachValueSetsOnlyTheMemberItsRowNames)
{
    for (const SweptOptionInfo &option : sweptOptions()) {
        SCOPED_TRACE(option.option);
        // A value inside the bounds that is no default.
        const SweptValue value = option.range ? SweptValue(option.lowest, (option.lowest + option.highest) / 2)
                                              : SweptValue(option.whole ? option.lowest + 1 : option.highest / 3);
        RunSetting setting;
        setting.value(option.id) = value;
        const SearchRequest request = requestFor(SearchRequest{}, setting);
        for (const SweptOptionInfo &other : sweptOptions()) {
            const std::optional<SweptValue> got = held(request, other.member);
            EXPECT_EQ(got, other.id == option.id ? std::optional(value) : std::nullopt) << other.member;
        }
    }
}

TEST(SweptOptionsTest, DefaultsAreTheExactSearchsOwn)
{
    const SearchConfiguration exact = resolveSearch(SearchRequest{}, 100, 100).configuration;
    const auto byDefault = [](SweptOption id) { return sweptOptions()[static_cast<std::size_t>(id)].byDefault; };
    EXPECT_EQ(byDefault(SweptOption::MaxGenerations), SweptValue(exact.run.generations));
    EXPECT_EQ(byDefault(SweptOption::StopFitness), SweptValue(exact.run.stopFitness));
    EXPECT_EQ(byDefault(SweptOption::ScaleRange), SweptValue(exact.poses.scaleMin, exact.poses.scaleMax));
    EXPECT_EQ(byDefault(SweptOption::AngleRange), SweptValue(exact.poses.angleMinDeg, exact.poses.angleMaxDeg));
    EXPECT_EQ(byDefault(SweptOption::Instances), SweptValue(exact.instances));
    EXPECT_EQ(byDefault(SweptOption::Bits), SweptValue(exact.bitsPerCoordinate));
    EXPECT_EQ(byDefault(SweptOption::Stall), std::nullopt) << "off";
}

} // namespace
