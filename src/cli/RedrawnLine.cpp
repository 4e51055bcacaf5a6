/*
 * Redraws one line of standard error at a limited rate. Callers ask due(), draw only on true, and
 * call finish() at the end; due() stamps the time itself, so a true answer left undrawn still
 * delays the next one.
 */
#include "RedrawnLine.h"

#include <cstdio>

#include <unistd.h>

namespace {

constexpr auto RedrawInterval = std::chrono::milliseconds(100);

} // namespace

std::string durationText(double seconds)
{
    // Rounds to the nearest second: 59.6 becomes 60 and shows as 1:00.
    const long total = static_cast<long>(seconds + 0.5);
    char text[32];
    if (total >= 3600)
        std::snprintf(text, sizeof text, "%ld:%02ld:%02ld", total / 3600, total / 60 % 60, total % 60);
    else
        std::snprintf(text, sizeof text, "%ld:%02ld", total / 60, total % 60);
    return text;
}

RedrawnLine::RedrawnLine(bool enabled, int width)
    : enabled(enabled)
    , width(width)
{
}

bool RedrawnLine::due(bool last)
{
    if (!enabled)
        return false;
    const auto now = std::chrono::steady_clock::now();
    // Before anything is shown the interval is not checked.
    if (shown && !last && now - lastDrawn < RedrawInterval)
        return false;
    lastDrawn = now;
    return true;
}

void RedrawnLine::draw(const std::string &text)
{
    shown = true;
    std::fprintf(stderr, "\r%s", text.c_str());
    std::fflush(stderr);
}

void RedrawnLine::finish()
{
    if (!shown)
        return;
    std::fprintf(stderr, "\r%*s\r", width, "");
    std::fflush(stderr);
    shown = false;
}

bool RedrawnLine::standardErrorIsTerminal()
{
    return isatty(STDERR_FILENO) == 1;
}
