#include "OutOfMemory.h"

#include <QtGlobal>

#include <cstdlib>
#include <cstring>
#include <exception>
#include <new>

#include <unistd.h>

namespace {

const char *programName = "";
QtMessageHandler earlierHandler = nullptr;

// Qt says "QImage: out of memory, returning null image" before the search
// turns the null image into std::bad_alloc (CheckedImage.h); the program's
// own line says it once, so Qt's is left out.
void leaveOutQtsOutOfMemory(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (message.startsWith(QLatin1String("QImage: out of memory")))
        return;
    if (earlierHandler)
        earlierHandler(type, context, message);
}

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
    earlierHandler = qInstallMessageHandler(leaveOutQtsOutOfMemory);
}
