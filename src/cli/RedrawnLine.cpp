#include "RedrawnLine.h"

#include <cstdio>

#include <unistd.h>

namespace {

constexpr auto RedrawInterval = std::chrono::milliseconds(100);

} // namespace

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
