#include "KeywordOptions.h"

#include "CliOptionTable.h"

#include <algorithm>
#include <cctype>
#include <vector>

namespace py = pybind11;

namespace {

// Files, outputs and batches have no meaning for arrays in memory and an
// answer returned as a value; a known placement to judge the answer against
// has.
constexpr std::string_view Keywords[] = {
    "population", "generations", "cross_rate", "mutation_rate", "stop_fitness", "stall",
    "seed",       "robust",      "all_restarts", "bits",        "fitness",      "mask",
    "refine",     "restarts",    "pyramid",    "instances",     "candidates",   "occlusion",
    "scale_range", "angle_range", "match_blur", "truth",     "tolerance",   "colour",
};

std::string optionName(std::string_view keyword)
{
    std::string name = "--" + std::string(keyword);
    std::replace(name.begin(), name.end(), '_', '-');
    return name;
}

std::string keywordName(std::string_view option)
{
    std::string name(option.substr(2));
    std::replace(name.begin(), name.end(), '-', '_');
    return name;
}

std::string typeName(const py::handle &value)
{
    return py::str(py::type::of(value).attr("__name__"));
}

// Python's and NumPy's: a comparison of arrays gives NumPy's, and NumPy
// would also let it pass as the number 0 or 1.
bool isTruthValue(const py::handle &value)
{
    return py::isinstance<py::bool_>(value) || py::isinstance(value, py::module_::import("numpy").attr("bool_"));
}

// A number as the parser reads it: a whole number's digits (NumPy's too), or
// Python's text of a float, the shortest that reads back as the same value.
std::string numberText(const py::handle &value, const std::string &keyword)
{
    const bool maybeNumber = !isTruthValue(value) && !py::isinstance<py::str>(value);
    if (maybeNumber && py::hasattr(value, "__index__"))
        return py::str(py::module_::import("operator").attr("index")(value));
    if (maybeNumber && py::hasattr(value, "__float__"))
        return py::repr(py::float_(py::reinterpret_borrow<py::object>(value)));
    throw py::type_error(keyword + ": takes a number, not " + typeName(value));
}

// The argument that gives `keyword` this value; empty for a flag left off.
std::string argumentFor(const std::string &keyword, const py::handle &value, bool isFlag)
{
    const std::string option = optionName(keyword);
    if (isFlag) {
        if (!isTruthValue(value))
            throw py::type_error(keyword + ": takes True or False");
        return py::bool_(py::reinterpret_borrow<py::object>(value)) ? option : std::string();
    }
    if (isTruthValue(value))
        throw py::type_error(keyword + ": takes a value, not True or False");
    if (py::isinstance<py::str>(value))
        return option + "=" + value.cast<std::string>();
    // A pair as a tuple, a list or a NumPy array.
    if (PySequence_Check(value.ptr()) != 0 && !py::isinstance<py::bytes>(value)) {
        std::string joined;
        for (const py::handle &item : value)
            joined += (joined.empty() ? "" : ",") + numberText(item, keyword);
        return option + "=" + joined;
    }
    return option + "=" + numberText(value, keyword);
}

} // namespace

std::span<const std::string_view> searchKeywords()
{
    return Keywords;
}

std::string inKeywordTerms(std::string_view message)
{
    std::string text;
    std::size_t at = 0;
    while (at < message.size()) {
        const std::size_t dashes = message.find("--", at);
        if (dashes == std::string_view::npos) {
            text += message.substr(at);
            break;
        }
        std::size_t end = dashes + 2;
        while (end < message.size() && (std::islower(static_cast<unsigned char>(message[end])) || message[end] == '-'))
            ++end;
        const std::string_view option = message.substr(dashes, end - dashes);
        text += message.substr(at, dashes - at);
        text += findCliOption(option) != nullptr ? keywordName(option) : std::string(option);
        at = end;
    }
    return text;
}

CliOptions searchOptions(const py::kwargs &keywords)
{
    std::vector<std::string> arguments;
    for (const auto &[key, value] : keywords) {
        const std::string keyword = key.cast<std::string>();
        const CliOptionRow *row = findCliOption(optionName(keyword));
        if (row == nullptr || std::find(std::begin(Keywords), std::end(Keywords), keyword) == std::end(Keywords))
            throw py::type_error("unexpected keyword argument '" + keyword + "'");
        // None leaves an option at its default, as Python's own defaults do.
        if (value.is_none())
            continue;
        if (std::string argument = argumentFor(keyword, value, !row->takesValue()); !argument.empty())
            arguments.push_back(std::move(argument));
    }
    CliParseResult parsed = parseCliOptions(arguments);
    if (!parsed.error.empty())
        throw py::value_error(inKeywordTerms(parsed.error));
    if (parsed.options.isBatch())
        throw py::value_error("one value for each option: several make a batch of runs, which gamatch-cli runs");
    return std::move(parsed.options);
}
