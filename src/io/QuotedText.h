// Naming user-supplied text (an argument, a file name, a format) inside a
// one-line message.
#pragma once

#include <string>
#include <string_view>

// `text` in single quotes with control characters escaped (\n, \x0d), so
// that a message naming an argument or a file stays on one line.
std::string quotedText(std::string_view text);

// A file named by the option that gave it, as messages about it begin:
// --trace 'run.csv'.
std::string optionFileLabel(const char *option, const std::string &path);
