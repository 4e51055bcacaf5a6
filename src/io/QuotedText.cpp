/*
 * Copies text byte by byte between single quotes, turning control bytes into visible escapes.
 */
#include "QuotedText.h"

#include <cstdio>

std::string quotedText(std::string_view text)
{
    std::string result(1, '\'');
    for (const char ch : text) {
        // Unsigned, because where char is signed a byte from 0x80 up is negative and would be
        // escaped as below 0x20.
        const auto byte = static_cast<unsigned char>(ch);
        if (ch == '\n') {
            result += "\\n";
        } else if (byte < 0x20 || byte == 0x7f) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02x", byte);
            result += escaped;
        } else {
            result += ch;
        }
    }
    result += '\'';
    return result;
}

std::string optionFileLabel(const char *option, const std::string &path)
{
    return std::string(option) + " " + quotedText(path);
}
