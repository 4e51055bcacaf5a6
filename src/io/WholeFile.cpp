#include "WholeFile.h"

#include <cerrno>
#include <cstring>

std::string writeWholeFile(const std::string &path, QByteArrayView bytes)
{
    std::string error;
    std::FILE *file = openForWriting(path, error);
    if (file == nullptr)
        return error;
    return writeAndClose(file, bytes);
}

std::FILE *openForWriting(const std::string &path, std::string &error)
{
    errno = 0;
    std::FILE *file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        error = std::string("cannot open for writing (") + std::strerror(errno) + ")";
    return file;
}

std::string writeAndClose(std::FILE *file, QByteArrayView bytes)
{
    errno = 0;
    const auto size = static_cast<std::size_t>(bytes.size());
    bool written = (size == 0 || std::fwrite(bytes.data(), 1, size, file) == size) && std::fflush(file) != EOF;
    int errorNumber = errno;
    // The close can fail for data the flush handed on; the first failure is
    // the one named.
    if (std::fclose(file) == EOF && written) {
        written = false;
        errorNumber = errno;
    }
    if (!written)
        return std::string("write failed (") + std::strerror(errorNumber) + ")";
    return {};
}
