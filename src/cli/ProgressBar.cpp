#include "ProgressBar.h"

namespace {

constexpr int BarWidth = 30;
constexpr int LineWidth = 79;

} // namespace

ProgressBar::ProgressBar(bool enabled, const char *unit)
    : redrawn(enabled, LineWidth)
    , started(std::chrono::steady_clock::now())
    , unit(unit)
{
}

std::string ProgressBar::line(int done, int total, double elapsedSeconds, const char *unit)
{
    const int filled = total > 0 ? BarWidth * done / total : BarWidth;
    std::string text = "[";
    text += std::string(static_cast<std::size_t>(filled), '#');
    text += std::string(static_cast<std::size_t>(BarWidth - filled), '.');
    text += "] " + std::to_string(done) + "/" + std::to_string(total) + " " + unit + ", " + durationText(elapsedSeconds)
        + " elapsed, ";
    // The runs so far, at their average pace, are the only guide to the rest.
    text += done > 0 ? durationText(elapsedSeconds / done * (total - done)) + " left" : "time left unknown";
    return text;
}

void ProgressBar::update(int done, int total)
{
    if (!redrawn.due(done >= total))
        return;
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::string text = line(done, total, elapsed, unit);
    // Padded, so that a shorter line covers a longer one drawn before.
    if (text.size() < LineWidth)
        text.resize(LineWidth, ' ');
    redrawn.draw(text);
}

void ProgressBar::finish()
{
    redrawn.finish();
}
