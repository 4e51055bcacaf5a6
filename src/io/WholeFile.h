// Writing a file in one piece with every failure seen: a short write, a
// failed flush and a failed close (a full disk, a quota, a network file
// system reporting late) each make the file count as not written. Errors
// are the reason alone, without the file's name, for the caller's message.
#pragma once

#include <QByteArrayView>

#include <cstdio>
#include <string>

// Creates or truncates `path`, the bytes passed to the operating system as
// they are, and writes `bytes` to it. Writes in place, so that devices and
// pipes work as outputs; a failure can leave a partial file. Returns an
// empty string on success, else "cannot open for writing (reason)" or
// "write failed (reason)".
std::string writeWholeFile(const std::string &path, QByteArrayView bytes);

// The two halves, for an output opened before the work so that a bad path
// costs no run. openForWriting returns null with `error` set to "cannot
// open for writing (reason)"; writeAndClose writes `bytes`, closes `file`
// whatever happens and returns an empty string or "write failed (reason)".
std::FILE *openForWriting(const std::string &path, std::string &error);
std::string writeAndClose(std::FILE *file, QByteArrayView bytes);
