// A search's options given as Python keyword arguments, read by the command
// line's own parser so that both take the same names, values and checks.
#pragma once

#include "CliOptions.h"

#include <pybind11/pybind11.h>

#include <span>
#include <string>
#include <string_view>

// The keywords taken: the command line's options of one search that name no
// file and write nothing, spelt with underscores (angle_range for
// --angle-range).
std::span<const std::string_view> searchKeywords();

// The options `keywords` ask for; a keyword given None is left at its
// default. Raises TypeError for a keyword not taken
// or a value of the wrong kind (True or False for a flag; a number, a string
// or a (MIN, MAX) pair otherwise) and ValueError, with the parser's reason
// in the keywords' terms, for a value or a combination the command line
// refuses, or for several values of one option, which make a batch.
CliOptions searchOptions(const pybind11::kwargs &keywords);

// `message` with each command-line option named as its keyword
// ("--scale-range" becomes "scale_range").
std::string inKeywordTerms(std::string_view message);
