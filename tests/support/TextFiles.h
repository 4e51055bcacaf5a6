// Whole files and their lines, for tests that read what a program wrote.
#pragma once

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

// The file's bytes; empty when it cannot be read.
inline std::string readFile(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

inline std::vector<std::string> lines(const std::string &text)
{
    std::vector<std::string> result;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        result.push_back(line);
    return result;
}

// The comma-separated fields of one line, an empty last one included.
inline std::vector<std::string> fields(const std::string &line)
{
    std::vector<std::string> result;
    for (std::size_t from = 0;;) {
        const std::size_t comma = line.find(',', from);
        result.push_back(line.substr(from, comma - from));
        if (comma == std::string::npos)
            return result;
        from = comma + 1;
    }
}

// Where the column `name` is in a CSV header; the number of columns when it is not there.
inline std::size_t column(const std::string &header, const std::string &name)
{
    const std::vector<std::string> names = fields(header);
    return static_cast<std::size_t>(std::find(names.begin(), names.end(), name) - names.begin());
}
