#include "OptionValueParsers.h"

#include "SearchSpace.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <map>

std::string parseBoundedReal(std::string_view option, std::string_view text, double lowest, double highest,
                             double &value)
{
    char range[80];
    char *end = range + sizeof range;
    char *at = std::to_chars(std::copy_n("between ", 8, range), end, lowest).ptr;
    at = std::to_chars(std::copy_n(" and ", 5, at), end, highest).ptr;
    const std::string notWithin = std::string(option) + ": " + quotedText(text) + " is not " + std::string(range, at);
    double parsed = 0.0;
    const auto [stop, error] =
        std::from_chars(text.data(), text.data() + text.size(), parsed, std::chars_format::general);
    if (error == std::errc::result_out_of_range && stop == text.data() + text.size())
        return notWithin;
    if (error != std::errc() || stop != text.data() + text.size() || !std::isfinite(parsed))
        return std::string(option) + ": " + quotedText(text) + " is not a number";
    if (!(parsed >= lowest && parsed <= highest))
        return notWithin;
    value = parsed;
    return {};
}

std::string parseRate(std::string_view option, std::string_view text, double &value)
{
    return parseBoundedReal(option, text, 0.0, 1.0, value);
}

// Unlike parseRate, this reports a number too large for a double as not a number.
std::string parseReal(std::string_view option, std::string_view text, double &value)
{
    double parsed = 0.0;
    const auto [end, error] =
        std::from_chars(text.data(), text.data() + text.size(), parsed, std::chars_format::general);
    if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(parsed))
        return std::string(option) + ": " + quotedText(text) + " is not a number";
    value = parsed;
    return {};
}

// Gives one part more than there are separators, so empty text yields one empty part and "5,"
// yields "5" and "". The parts are views into the text and must not outlive it.
std::vector<std::string_view> splitAt(std::string_view text, char separator)
{
    std::vector<std::string_view> parts;
    for (std::size_t from = 0;;) {
        const std::size_t at = text.find(separator, from);
        parts.push_back(text.substr(from, at == std::string_view::npos ? std::string_view::npos : at - from));
        if (at == std::string_view::npos)
            return parts;
        from = at + 1;
    }
}

// Seeds keep the order in which they first appear: "5,1-6" gives 5, 1, 2, 3, 4, 6.
std::string parseSeeds(std::string_view option, std::string_view text, std::vector<std::uint32_t> &seeds)
{
    constexpr unsigned long long MaxSeed = std::numeric_limits<std::uint32_t>::max();
    // The seeds taken so far as disjoint ranges, first -> last: a repeated
    // range costs a walk over the ranges it meets, never over its seeds.
    std::map<std::uint64_t, std::uint64_t> taken;
    std::uint64_t distinct = 0;
    std::vector<std::uint32_t> parsed;
    for (const std::string_view item : splitAt(text, ',')) {
        // A '-' after the first character separates a range; a leading one is a sign.
        const std::size_t dash = item.find('-', 1);
        std::uint32_t first = 0;
        std::uint32_t last = 0;
        std::string error = parseBoundedWhole(option, item.substr(0, dash), 0, MaxSeed, first);
        if (error.empty() && dash != std::string_view::npos)
            error = parseBoundedWhole(option, item.substr(dash + 1), 0, MaxSeed, last);
        else
            last = first;
        if (!error.empty())
            return error;
        if (last < first)
            return std::string(option) + ": the range " + quotedText(item) + " runs backwards";
        // The seeds of [first, last] not taken yet, in order, then the range joins `taken`.
        std::uint64_t from = first;
        // 64 bits, so that adding 1 to the largest 32-bit seed below does not wrap to 0.
        std::uint64_t to = last;
        auto at = taken.upper_bound(from);
        // upper_bound finds the first range starting after this one; the range before it matters
        // too if it overlaps or touches.
        if (at != taken.begin() && std::prev(at)->second + 1 >= from)
            --at;
        // The lowest seed of the new range not yet accounted for. With 3-5 and 8-9 taken, 4-10
        // moves it from 4 to 6, then to 10; the fresh seeds are 6-7 and 10, and the ranges merge
        // into 3-10.
        std::uint64_t next = from;
        std::vector<std::pair<std::uint64_t, std::uint64_t>> fresh;
        while (at != taken.end() && at->first <= to + 1) {
            if (at->first > next)
                fresh.emplace_back(next, std::min(at->first - 1, to));
            next = std::max(next, at->second + 1);
            from = std::min(from, at->first);
            to = std::max(to, at->second);
            at = taken.erase(at);
        }
        if (next <= last)
            fresh.emplace_back(next, last);
        taken.emplace(from, to);
        for (const auto &[low, high] : fresh) {
            // Counted before the seeds are stored, so an enormous range is refused without filling
            // memory. Repeated seeds do not count towards the limit.
            distinct += high - low + 1;
            if (distinct > static_cast<std::uint64_t>(MaxBatchRuns))
                return std::string(option) + ": more than " + std::to_string(MaxBatchRuns) + " distinct seeds";
            for (std::uint64_t seed = low; seed <= high; ++seed)
                parsed.push_back(static_cast<std::uint32_t>(seed));
        }
    }
    seeds = std::move(parsed);
    return {};
}

// The form is the wording shown when the number of items is wrong: "1,2,3" where four are expected
// is reported as not X,Y,SCALE,ANGLE.
std::string parseReals(std::string_view option, std::string_view text, std::size_t count, const char *form,
                       std::vector<double> &values)
{
    const std::vector<std::string_view> items = splitAt(text, ',');
    if (items.size() != count)
        return std::string(option) + ": " + quotedText(text) + " is not " + form;
    std::vector<double> parsed(count);
    for (std::size_t i = 0; i < count; ++i) {
        if (std::string error = parseReal(option, items[i], parsed[i]); !error.empty())
            return error;
    }
    values = std::move(parsed);
    return {};
}

// Colons separate ranges and commas the two ends, so "0.5,1:2,3" gives two pairs. Overlapping
// ranges are kept as given, neither merged nor refused.
std::string parseRanges(std::string_view option, std::string_view text, double lowest, double highest,
                        std::vector<std::pair<double, double>> &ranges)
{
    std::vector<std::pair<double, double>> parsed;
    for (const std::string_view item : splitAt(text, ':')) {
        std::vector<double> v;
        if (std::string error = parseReals(option, item, 2, "MIN,MAX", v); !error.empty())
            return error;
        // The ends may equal the bounds, but MIN and MAX must differ.
        if (!(v[0] >= lowest && v[1] <= highest && v[0] < v[1])) {
            char bounds[96];
            std::snprintf(bounds, sizeof bounds, "MIN,MAX with %g <= MIN < MAX <= %g", lowest, highest);
            return std::string(option) + ": " + quotedText(item) + " is not " + bounds;
        }
        parsed.emplace_back(v[0], v[1]);
    }
    ranges = std::move(parsed);
    return {};
}

std::string parseTruth(std::string_view option, std::string_view text, std::optional<Placement> &truth)
{
    std::vector<double> v;
    if (std::string error = parseReals(option, text, 4, "X,Y,SCALE,ANGLE", v); !error.empty())
        return error;
    // Splitting again quotes the scale as the user typed it; index 2 exists because parseReals has
    // already required four items.
    if (!(v[2] > 0.0))
        return std::string(option) + ": the scale " + quotedText(splitAt(text, ',')[2]) + " is not positive";
    Placement parsed;
    parsed.x = v[0];
    parsed.y = v[1];
    parsed.scale = v[2];
    // Any finite angle is accepted and normalised before it is stored.
    parsed.angle = NormalisedAngle(v[3]);
    truth = parsed;
    return {};
}

// Zero is allowed for each of the three limits; only negative values are refused.
std::string parseTolerance(std::string_view option, std::string_view text, Tolerance &tolerance)
{
    std::vector<double> v;
    if (std::string error = parseReals(option, text, 3, "PX,SCALE,DEG", v); !error.empty())
        return error;
    for (std::size_t i = 0; i < v.size(); ++i) {
        if (v[i] < 0.0)
            return std::string(option) + ": " + quotedText(splitAt(text, ',')[i]) + " is negative";
    }
    tolerance = {v[0], v[1], v[2]};
    return {};
}

// K counts from 1 to N: "2/4" stores (2, 4), while "5/4" passes for N and then fails for K against
// 1 to 4.
std::string parseShard(std::string_view option, std::string_view text, std::optional<std::pair<int, int>> &shard)
{
    const std::size_t slash = text.find('/');
    if (slash == std::string_view::npos)
        return std::string(option) + ": " + quotedText(text) + " is not K/N";
    int part = 0;
    int parts = 0;
    // N first, so that K's message names the range it must lie in.
    std::string error = parseBoundedWhole(option, text.substr(slash + 1), 1, MaxBatchRuns, parts);
    if (error.empty())
        error = parseBoundedWhole(option, text.substr(0, slash), 1, parts, part);
    if (error.empty())
        shard = std::make_pair(part, parts);
    return error;
}

std::string parseFileName(std::string_view option, std::string_view text, std::string &path)
{
    if (text.empty())
        return std::string(option) + ": the file name is empty";
    path = text;
    return {};
}

// Only the exact text "-" is refused here; parseFileName itself accepts it, which leaves the
// choice to the option that calls it.
std::string parseOutputFileName(std::string_view option, std::string_view text, std::string &path)
{
    // Only the trace may go to the standard output, which otherwise carries the
    // summary; "-" would silently become a file of that name.
    if (text == "-")
        return std::string(option)
            + ": cannot write to the standard output ('-'); give a file name (./- for a file named -)";
    return parseFileName(option, text, path);
}
