// One line of standard error redrawn in place with carriage returns: what
// the progress of a run and of a batch share.
#pragma once

#include <chrono>
#include <string>

// Seconds as a progress line shows them: M:SS, or H:MM:SS from an hour on.
std::string durationText(double seconds);

class RedrawnLine {
public:
    // Draws nothing unless `enabled`; finish() blanks `width` columns.
    RedrawnLine(bool enabled, int width);
    // Whether to draw now: at most ten times a second, and always for the
    // last state (`last`).
    bool due(bool last);
    // Draws `text` over the line; call when due().
    void draw(const std::string &text);
    // Erases the line, leaving the cursor at its start.
    void finish();

    // Whether standard error is a terminal, the only place a line redrawn
    // with carriage returns is readable.
    static bool standardErrorIsTerminal();

private:
    bool enabled;
    int width;
    bool shown = false;
    std::chrono::steady_clock::time_point lastDrawn;
};
