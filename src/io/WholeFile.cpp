#include "WholeFile.h"

#include <cerrno>
#include <climits>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string reason(const char *what, int errorNumber)
{
    return std::string(what) + " (" + std::strerror(errorNumber) + ")";
}

// Writes all of `bytes` with as few calls as the system allows; 0 or errno.
int writeAll(int descriptor, const char *bytes, std::size_t size)
{
    while (size > 0) {
        const ssize_t written = write(descriptor, bytes, size);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        bytes += written;
        size -= static_cast<std::size_t>(written);
    }
    return 0;
}

constexpr int LastTemporaryAttempt = 100;

std::string temporaryName(const std::string &target, int attempt)
{
    return folderOf(target) + "/." + nameOf(target) + ".tmp-" + std::to_string(getpid()) + "-"
        + std::to_string(attempt);
}

// A new, hidden file beside `target` that no other writer can share.
int createTemporaryBeside(const std::string &target, std::string &temporary)
{
    for (int attempt = 0;; ++attempt) {
        temporary = temporaryName(target, attempt);
        const int descriptor = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        // One left by a killed program of the same process number is not ours to reuse.
        if (descriptor >= 0 || errno != EEXIST || attempt == LastTemporaryAttempt)
            return descriptor;
    }
}

// What the file system holding `folder` allows, or the system's own limit where it does not say.
long limitOf(const std::string &folder, int name, long otherwise)
{
    const long limit = pathconf(folder.c_str(), name);
    return limit > 0 ? limit : otherwise;
}

// Makes a rename in `folder` survive a power cut; file systems that cannot
// sync a folder make it durable their own way.
void syncFolder(const std::string &folder)
{
    const int descriptor = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor >= 0) {
        fsync(descriptor);
        close(descriptor);
    }
}

} // namespace

std::string folderOf(const std::string &path)
{
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string nameOf(const std::string &path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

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

std::string followLinks(std::string path)
{
    for (int hop = 0; hop < 40; ++hop) {
        struct stat link {};
        if (lstat(path.c_str(), &link) != 0 || !S_ISLNK(link.st_mode))
            return path;
        char target[PATH_MAX];
        const ssize_t length = readlink(path.c_str(), target, sizeof target - 1);
        if (length <= 0)
            return path;
        const std::string to(target, static_cast<std::size_t>(length));
        path = to.front() == '/' ? to : folderOf(path) + "/" + to;
    }
    return path;
}

bool isWrittenInPlace(const std::string &path)
{
    struct stat status {};
    return stat(path.c_str(), &status) == 0 && !S_ISREG(status.st_mode) && !S_ISDIR(status.st_mode);
}

std::string replaceableCheck(const std::string &path)
{
    if (access(folderOf(followLinks(path)).c_str(), W_OK | X_OK) != 0)
        return reason("cannot replace it", errno);
    if (const std::string tooLong = temporaryNameCheck(path); !tooLong.empty())
        return "cannot replace it (" + tooLong + ")";
    return {};
}

std::string temporaryNameCheck(const std::string &path)
{
    const std::string target = followLinks(path);
    const std::string longest = temporaryName(target, LastTemporaryAttempt);
    const std::size_t name = nameOf(longest).size();
    const long nameLimit = limitOf(folderOf(target), _PC_NAME_MAX, NAME_MAX);
    if (name > static_cast<std::size_t>(nameLimit))
        return "its temporary file's name would be " + std::to_string(name) + " bytes, over the limit of "
            + std::to_string(nameLimit);
    // The limit counts the terminating zero.
    const long pathLimit = limitOf(folderOf(target), _PC_PATH_MAX, PATH_MAX);
    if (longest.size() >= static_cast<std::size_t>(pathLimit))
        return "its temporary file's path would be " + std::to_string(longest.size()) + " bytes, over the limit of "
            + std::to_string(pathLimit - 1);
    return {};
}

std::string journalOf(const std::string &path)
{
    return followLinks(path) + std::string(JournalSuffix);
}

std::string replaceWholeFile(const std::string &path, QByteArrayView bytes)
{
    const std::string target = followLinks(path);
    std::string temporary;
    const int descriptor = createTemporaryBeside(target, temporary);
    if (descriptor < 0)
        return reason("write failed", errno);
    int errorNumber = writeAll(descriptor, bytes.data(), static_cast<std::size_t>(bytes.size()));
    struct stat earlier {};
    if (errorNumber == 0 && stat(target.c_str(), &earlier) == 0 && fchmod(descriptor, earlier.st_mode & 07777) != 0)
        errorNumber = errno;
    // Synced before the rename: otherwise a power cut can leave the new name on empty blocks.
    if (errorNumber == 0 && fsync(descriptor) != 0)
        errorNumber = errno;
    if (close(descriptor) != 0 && errorNumber == 0)
        errorNumber = errno;
    if (errorNumber == 0 && rename(temporary.c_str(), target.c_str()) != 0)
        errorNumber = errno;
    if (errorNumber != 0) {
        unlink(temporary.c_str());
        return reason("write failed", errorNumber);
    }
    syncFolder(folderOf(target));
    return {};
}

LineJournal::~LineJournal()
{
    finish();
}

std::string LineJournal::create(const std::string &name, std::string_view firstLine)
{
    firstError.clear();
    std::string line(firstLine);
    line += '\n';
    // Written under a hidden name and linked into place, which never
    // replaces a file: a kill cannot leave the journal empty.
    std::string temporary;
    descriptor = createTemporaryBeside(name, temporary);
    if (descriptor < 0)
        return reason("cannot create", errno);
    int errorNumber = writeAll(descriptor, line.data(), line.size());
    if (errorNumber == 0 && link(temporary.c_str(), name.c_str()) != 0)
        errorNumber = errno;
    unlink(temporary.c_str());
    if (errorNumber == EPERM || errorNumber == EOPNOTSUPP || errorNumber == EMLINK) {
        // A file system without hard links: created in place, empty for a moment.
        close(descriptor);
        descriptor = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        errorNumber = descriptor < 0 ? errno : writeAll(descriptor, line.data(), line.size());
        if (errorNumber != 0 && descriptor >= 0)
            unlink(name.c_str());
    }
    wholeSize = static_cast<off_t>(line.size());
    if (errorNumber != 0) {
        if (descriptor >= 0)
            close(descriptor);
        descriptor = -1;
        return reason("cannot create", errorNumber);
    }
    // Only a file made here is ever removed here.
    path = name;
    lastSync = std::chrono::steady_clock::now();
    return {};
}

std::string LineJournal::append(std::string_view line)
{
    if (descriptor < 0 || !firstError.empty())
        return firstError.empty() ? reason("write failed", EBADF) : firstError;
    std::string whole(line);
    whole += '\n';
    if (const int errorNumber = writeAll(descriptor, whole.data(), whole.size()); errorNumber != 0) {
        firstError = reason("write failed", errorNumber);
        // A full disk can take part of a line: cut it off, so the lines before stay readable.
        if (ftruncate(descriptor, wholeSize) != 0)
            firstError += ", and part of a line stays at its end";
        return firstError;
    }
    wholeSize += static_cast<off_t>(whole.size());
    const auto now = std::chrono::steady_clock::now();
    if (now - lastSync >= std::chrono::seconds(1)) {
        lastSync = now;
        if (fdatasync(descriptor) != 0)
            firstError = reason("write failed", errno);
    }
    return firstError;
}

std::string LineJournal::finish()
{
    if (descriptor < 0)
        return firstError;
    if (fdatasync(descriptor) != 0 && firstError.empty())
        firstError = reason("write failed", errno);
    if (close(descriptor) != 0 && firstError.empty())
        firstError = reason("write failed", errno);
    descriptor = -1;
    return firstError;
}

void LineJournal::discard()
{
    if (descriptor >= 0)
        close(descriptor);
    descriptor = -1;
    if (!path.empty())
        unlink(path.c_str());
    path.clear();
}

std::string readWholeText(const std::string &path, long long maxBytes, std::string &text)
{
    const bool standardInput = path == "-";
    const int descriptor = standardInput ? STDIN_FILENO : open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0)
        return std::string("cannot open the file (") + std::strerror(errno) + ")";
    std::string error;
    struct stat status {};
    if (fstat(descriptor, &status) == 0 && S_ISDIR(status.st_mode))
        error = "is a folder";
    char chunk[65536];
    while (error.empty()) {
        const ssize_t got = read(descriptor, chunk, sizeof chunk);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            error = std::string("cannot read the file (") + std::strerror(errno) + ")";
        if (got <= 0)
            break;
        if (static_cast<long long>(text.size()) + got > maxBytes)
            error = "the file is larger than the limit of " + std::to_string(maxBytes) + " bytes";
        else
            text.append(chunk, static_cast<std::size_t>(got));
    }
    if (!standardInput)
        close(descriptor);
    return error;
}
