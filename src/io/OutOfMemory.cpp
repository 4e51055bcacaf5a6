#include "OutOfMemory.h"

#include <cstdlib>
#include <cstring>
#include <exception>
#include <new>

#include <unistd.h>

namespace {

const char *programName = "";

void writeAll(const char *text)
{
    // No allocation and no stdio: the heap may be exhausted, and a stream
    // may be locked by the thread that ran out.
    for (std::size_t left = std::strlen(text); left > 0;) {
        const ssize_t written = write(STDERR_FILENO, text, left);
        if (written <= 0)
            return;
        text += written;
        left -= static_cast<std::size_t>(written);
    }
}

[[noreturn]] void onTerminate()
{
    if (const std::exception_ptr current = std::current_exception()) {
        try {
            std::rethrow_exception(current);
        } catch (const std::bad_alloc &) {
            writeAll(programName);
            writeAll(": out of memory\n");
            _exit(1);
        } catch (...) {
        }
    }
    std::abort();
}

} // namespace

void endOnOutOfMemory(const char *program)
{
    programName = program;
    std::set_terminate(onTerminate);
}
