// What image decoders say while they work, kept instead of printed: the
// program reports a file in one line of its own, and a decoder's last word
// is the best explanation of a failure.
#pragma once

#include <QtGlobal>

#include <string>

// Qt's warnings (the JPEG and GIF decoders, Qt's own image code) for as long
// as it lives. One at a time.
class DecoderWarnings {
public:
    DecoderWarnings();
    ~DecoderWarnings();
    DecoderWarnings(const DecoderWarnings &) = delete;
    DecoderWarnings &operator=(const DecoderWarnings &) = delete;

    // The last warning, simplified to one line; empty when there was none.
    static std::string lastWarning();
};

// Everything written to file descriptor 2 for as long as it lives: the PNG
// library prints its errors there itself, past Qt's message handler. Not for
// the fuzzer, where a sanitizer's report must reach the terminal.
class StandardErrorCapture {
public:
    StandardErrorCapture();
    ~StandardErrorCapture();
    StandardErrorCapture(const StandardErrorCapture &) = delete;
    StandardErrorCapture &operator=(const StandardErrorCapture &) = delete;

    // Restores standard error and returns the last non-empty line written,
    // blanks simplified; empty when nothing was written or capture failed.
    std::string finish();

private:
    int saved = -1;
    int capture = -1;
};
