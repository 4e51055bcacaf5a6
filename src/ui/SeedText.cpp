/*
 * Writes a seed as text and reads it back, with parseNumber checking each half so that what
 * seedText writes parses to the same seed.
 */
#include "SeedText.h"

#include <QStringList>

#include <limits>

namespace {

std::optional<std::uint32_t> parseNumber(const QString &text)
{
    // The conversion alone would also take a sign or blanks, so "+5" and "1/ 2" are refused here;
    // empty text passes the loop and fails the conversion.
    for (QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
    }
    bool ok = false;
    const qulonglong value = text.toULongLong(&ok);
    if (!ok || value > std::numeric_limits<std::uint32_t>::max())
        return std::nullopt;
    return static_cast<std::uint32_t>(value);
}

} // namespace

QString seedText(ClockSeed seed)
{
    if (seed.dayNumber == 0)
        return QString::number(seed.tickCount);
    return QStringLiteral("%1/%2").arg(seed.tickCount).arg(seed.dayNumber);
}

std::optional<ClockSeed> parseSeedText(const QString &text)
{
    const QStringList parts = text.trimmed().split(QLatin1Char('/'));
    if (parts.size() > 2)
        return std::nullopt;
    const std::optional<std::uint32_t> tick = parseNumber(parts[0]);
    // A missing day is 0, so "7" equals "7/0", but "7/" has an empty second part and is refused.
    const std::optional<std::uint32_t> day = parts.size() == 2 ? parseNumber(parts[1]) : std::uint32_t{0};
    if (!tick || !day)
        return std::nullopt;
    return ClockSeed{*tick, *day};
}
