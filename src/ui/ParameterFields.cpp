#include "ParameterFields.h"

#include <QString>

#include <charconv>
#include <optional>
#include <string>
#include <system_error>

namespace {

constexpr int MaxRateHundredths = 999;

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// The text without surrounding spaces and without a leading '+', as ASCII
// (std::from_chars takes a '-' but not a '+'); nothing for other characters.
std::optional<std::string> numberPart(const QString &text)
{
    std::string ascii;
    ascii.reserve(static_cast<std::size_t>(text.size()));
    for (const QChar c : text) {
        if (c.unicode() > 0x7F)
            return std::nullopt;
        ascii.push_back(static_cast<char>(c.unicode()));
    }
    const std::size_t first = ascii.find_first_not_of(' ');
    if (first == std::string::npos)
        return std::nullopt;
    const std::size_t last = ascii.find_last_not_of(' ');
    std::string number = ascii.substr(first, last - first + 1);
    if (number.front() == '+')
        number.erase(0, 1);
    return number;
}

// Digits from `pos`; returns how many.
std::size_t skipDigits(const std::string &s, std::size_t &pos)
{
    const std::size_t start = pos;
    while (pos < s.size() && isDigit(s[pos]))
        ++pos;
    return pos - start;
}

// [-]digits, nothing else: from_chars would also stop early at a second sign.
bool isIntegerNotation(const std::string &s)
{
    std::size_t pos = (!s.empty() && s.front() == '-') ? 1 : 0;
    return skipDigits(s, pos) > 0 && pos == s.size();
}

// [-](digits[.digits] | .digits)[(e|E)[+|-]digits]; keeps "inf", "nan" and
// hexadecimal floats, which from_chars would take, out.
bool isRealNotation(const std::string &s)
{
    std::size_t pos = (!s.empty() && s.front() == '-') ? 1 : 0;
    std::size_t mantissaDigits = skipDigits(s, pos);
    if (pos < s.size() && s[pos] == '.') {
        ++pos;
        mantissaDigits += skipDigits(s, pos);
    }
    if (mantissaDigits == 0)
        return false;
    if (pos < s.size() && (s[pos] == 'e' || s[pos] == 'E')) {
        ++pos;
        if (pos < s.size() && (s[pos] == '+' || s[pos] == '-'))
            ++pos;
        if (skipDigits(s, pos) == 0)
            return false;
    }
    return pos == s.size();
}

std::optional<int> parseInteger(const QString &text)
{
    const std::optional<std::string> number = numberPart(text);
    if (!number || !isIntegerNotation(*number))
        return std::nullopt;
    int value = 0;
    const auto [end, error] = std::from_chars(number->data(), number->data() + number->size(), value);
    if (error != std::errc() || end != number->data() + number->size())
        return std::nullopt;
    return value;
}

std::optional<double> parseReal(const QString &text)
{
    const std::optional<std::string> number = numberPart(text);
    if (!number || !isRealNotation(*number))
        return std::nullopt;
    double value = 0.0;
    const auto [end, error] = std::from_chars(number->data(), number->data() + number->size(), value);
    if (error != std::errc() || end != number->data() + number->size())
        return std::nullopt;
    return value;
}

// Toward zero; 0 for a number outside the 32-bit range, whose truncation
// would not fit.
int truncateToInt(double value)
{
    if (!(value > -2147483649.0 && value < 2147483648.0))
        return 0;
    return static_cast<int>(value);
}

} // namespace

int integerFieldValue(const QString &text, int fallback)
{
    const int value = parseInteger(text).value_or(fallback);
    return value > 0 ? value : fallback;
}

int rateFieldValue(const QString &text, int fallback)
{
    const std::optional<double> number = parseReal(text);
    // Overflow and underflow both end outside 1..999, so a number that
    // from_chars cannot hold gives the fallback either way.
    if (!number)
        return fallback;
    const int value = truncateToInt(*number);
    return (value > 0 && value <= MaxRateHundredths) ? value : fallback;
}
