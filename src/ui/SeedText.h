// A seed as the user reads and types it: the clock key {tick, day, tick,
// day} written "tick" when the day is 0 (a seed chosen by number) and
// "tick/day" otherwise (the clock's key at start-up), so that every run can
// be repeated.
#pragma once

#include <QString>

#include <cstdint>
#include <optional>

struct ClockSeed {
    std::uint32_t tickCount = 0;
    std::uint32_t dayNumber = 0;
    bool operator==(const ClockSeed &) const = default;
};

QString seedText(ClockSeed seed);
// Surrounding blanks are ignored; anything but one or two unsigned 32-bit
// decimals gives nothing.
std::optional<ClockSeed> parseSeedText(const QString &text);
