#include "ResultsFields.h"

#include <charconv>
#include <climits>
#include <cmath>

bool readReal(std::string_view text, double low, double high, double &value)
{
    const char *end = text.data() + text.size();
    // The general format alone: from_chars then takes no hexadecimal, and never a sign or space in front.
    const auto [ptr, error] = std::from_chars(text.data(), end, value, std::chars_format::general);
    return !text.empty() && ptr == end && error == std::errc() && std::isfinite(value) && value >= low
        && value <= high;
}

bool readWhole(std::string_view text, long long minimum, long long maximum, long long &value)
{
    const char *end = text.data() + text.size();
    const auto [ptr, error] = std::from_chars(text.data(), end, value, 10);
    return !text.empty() && ptr == end && error == std::errc() && value >= minimum && value <= maximum;
}

bool readFlag(std::string_view text, bool &value)
{
    if (text != "0" && text != "1")
        return false;
    value = text == "1";
    return true;
}

std::vector<std::string> splitFields(std::string_view line, char separator)
{
    std::vector<std::string> fields;
    for (std::size_t from = 0;;) {
        const std::size_t at = line.find(separator, from);
        fields.emplace_back(line.substr(from, at == std::string_view::npos ? std::string_view::npos : at - from));
        if (at == std::string_view::npos)
            return fields;
        from = at + 1;
    }
}

bool readSteps(std::string_view text, std::vector<std::pair<int, double>> &steps)
{
    for (const std::string &step : splitFields(text, ';')) {
        const std::size_t colon = step.find(':');
        long long generation = 0;
        double fitness = 0.0;
        if (colon == std::string::npos || !readWhole(std::string_view(step).substr(0, colon), 0, INT_MAX, generation)
            || !readReal(std::string_view(step).substr(colon + 1), 0.0, 1.0, fitness))
            return false;
        if (!steps.empty() && generation <= steps.back().first)
            return false;
        steps.emplace_back(static_cast<int>(generation), fitness);
    }
    return true;
}
