// The fields of a results file read back. Each reader takes only the text
// the program writes and values within what a run can give, so that nothing
// derived from a stored figure (a report's axes, a judgement) meets a value
// no run could have: no hexadecimal, no sign or space before a number, no
// infinity, and each number within its bounds.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

// Far beyond any run's CPU or wall-clock time (about 32 years), far below
// where a report's axes would stop being finite.
inline constexpr double MostSeconds = 1e9;
// Far beyond any placement in a picture of the largest side the program reads, at the largest scale.
inline constexpr double MostCoordinate = 1e6;

// The whole text as a real in low .. high, as the shortest form written reads back.
bool readReal(std::string_view text, double low, double high, double &value);
// The whole text as a whole number in minimum .. maximum, in decimal digits.
bool readWhole(std::string_view text, long long minimum, long long maximum, long long &value);
// "0" or "1".
bool readFlag(std::string_view text, bool &value);
// "generation:fitness" pairs joined by ';', generations rising, fitness in 0 .. 1.
bool readSteps(std::string_view text, std::vector<std::pair<int, double>> &steps);

// The fields of `line` between separators; an empty line is one empty field.
std::vector<std::string> splitFields(std::string_view line, char separator);
