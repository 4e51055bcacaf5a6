// Any text typed into a parameter field gives a working value in the field's
// accepted range, or exactly the field's fallback.
#include "ParameterFields.h"

#include <QString>

#include <cstdint>
#include <cstdlib>

namespace {

// Fallbacks outside the accepted ranges too, so a fallback can never be
// mistaken for a converted value.
constexpr int Fallbacks[] = {50, 300, 80, 1, -7, 0, 1000};

void check(const QString &text)
{
    for (const int fallback : Fallbacks) {
        const int count = integerFieldValue(text, fallback);
        if (count != fallback && count < 1)
            std::abort();
        const int rate = rateFieldValue(text, fallback);
        if (rate != fallback && (rate < 1 || rate > 999))
            std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const auto *text = reinterpret_cast<const char *>(data);
    const auto length = static_cast<qsizetype>(size);
    check(QString::fromUtf8(text, length));
    check(QString::fromLatin1(text, length));
    // What the field itself lets through: at most four characters.
    check(QString::fromUtf8(text, length).left(4));
    return 0;
}
