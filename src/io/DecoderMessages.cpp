/*
 * Diverts two streams of decoder output while an object lives: Qt's messages through a message
 * handler, and standard error through an in-memory file put in place of descriptor 2. Each
 * destructor restores what was there before. The text must be fetched with lastWarning() before
 * DecoderWarnings ends, as its destructor clears it.
 */
#include "DecoderMessages.h"

#include <QString>
#include <QStringList>

#include <cstdio>

#include <sys/mman.h>
#include <unistd.h>

namespace {

// A second live DecoderWarnings would store keepMessage itself here, and a critical message would
// then recurse without end.
QtMessageHandler previousHandler = nullptr;
QString lastMessage;

void keepMessage(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type == QtCriticalMsg || type == QtFatalMsg)
        previousHandler(type, context, message);
    else
        lastMessage = message.simplified();
}

} // namespace

DecoderWarnings::DecoderWarnings()
{
    previousHandler = qInstallMessageHandler(&keepMessage);
}

DecoderWarnings::~DecoderWarnings()
{
    qInstallMessageHandler(previousHandler);
    lastMessage.clear();
}

std::string DecoderWarnings::lastWarning()
{
    return lastMessage.toStdString();
}

StandardErrorCapture::StandardErrorCapture()
{
    // Text buffered earlier still belongs to the real standard error.
    std::fflush(stderr);
    saved = dup(STDERR_FILENO);
    capture = memfd_create("gamatch-decoder-messages", MFD_CLOEXEC);
    if (saved < 0 || capture < 0 || dup2(capture, STDERR_FILENO) < 0) {
        if (saved >= 0)
            close(saved);
        if (capture >= 0)
            close(capture);
        // Marks the capture as failed or finished, so finish() returns at once.
        saved = capture = -1;
    }
}

StandardErrorCapture::~StandardErrorCapture()
{
    finish();
}

std::string StandardErrorCapture::finish()
{
    if (saved < 0)
        return {};
    std::fflush(stderr);
    dup2(saved, STDERR_FILENO);
    close(saved);
    saved = -1;
    // Only the end matters: a decoder's last line explains its failure.
    constexpr off_t Tail = 4096;
    // With 10000 bytes written, 4096 are read from offset 5904; with 100, all from offset 0. A
    // failed lseek gives an empty text.
    const off_t end = lseek(capture, 0, SEEK_END);
    std::string text(static_cast<std::size_t>(end > Tail ? Tail : end > 0 ? end : 0), '\0');
    const ssize_t got = pread(capture, text.data(), text.size(), end - static_cast<off_t>(text.size()));
    close(capture);
    capture = -1;
    text.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
    const QStringList lines = QString::fromLocal8Bit(text).split(u'\n', Qt::SkipEmptyParts);
    for (auto line = lines.crbegin(); line != lines.crend(); ++line) {
        if (const QString simplified = line->simplified(); !simplified.isEmpty())
            return simplified.toStdString();
    }
    return {};
}
