#include "framework/RegularFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#ifdef _WIN32
#include <io.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cstdint>

namespace velorun {

namespace {

#ifdef _WIN32
// Binary: the C library would otherwise turn "\r\n" into "\n" and stop at a
// Ctrl-Z. A named pipe on Windows is no file name in a folder, so nothing
// waits on opening; not inherited by programs the game starts.
constexpr int OPEN_READ = _O_RDONLY | _O_BINARY | _O_NOINHERIT;
constexpr int OPEN_WRITE = _O_WRONLY | _O_CREAT | _O_BINARY | _O_NOINHERIT;
#else
constexpr int OPEN_READ = O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY;
constexpr int OPEN_WRITE = O_WRONLY | O_CREAT | O_NONBLOCK | O_CLOEXEC | O_NOCTTY;
#endif

const char* kindOf(mode_t mode)
{
    if (S_ISDIR(mode))
        return "a folder";
    if (S_ISCHR(mode))
        return "a device";
#ifndef _WIN32
    if (S_ISBLK(mode))
        return "a device";
    if (S_ISFIFO(mode))
        return "a named pipe";
    if (S_ISSOCK(mode))
        return "a socket";
#endif
    return "a special file";
}

// Windows opens no folder as a file: the name is looked at instead, to say
// what it is.
bool isFolder(const std::string& path)
{
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

class Descriptor {
public:
    explicit Descriptor(int fd_) : fd(fd_) {}
    ~Descriptor()
    {
        if (fd >= 0)
            ::close(fd);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int fd;
};

} // namespace

RegularFileReader::~RegularFileReader()
{
    if (fd >= 0)
        ::close(fd);
}

FileRead RegularFileReader::open(const std::string& path)
{
    FileRead result;
    // Non-blocking: opening a named pipe for reading would otherwise wait for
    // a writer. The type is then checked on what was opened, not on the
    // path, so nothing can be swapped in between.
    Descriptor file(::open(path.c_str(), OPEN_READ));
    if (file.fd < 0) {
        result.status = FileReadStatus::cannotOpen;
        if (isFolder(path)) {
            result.status = FileReadStatus::notAFile;
            result.kind = kindOf(S_IFDIR);
        }
        return result;
    }
    struct stat info {};
    if (::fstat(file.fd, &info) != 0) {
        result.status = FileReadStatus::cannotRead;
        return result;
    }
    if (!S_ISREG(info.st_mode)) {
        result.status = FileReadStatus::notAFile;
        result.kind = kindOf(info.st_mode);
        return result;
    }
    size = info.st_size > 0 ? static_cast<std::uintmax_t>(info.st_size) : 0;
    std::swap(fd, file.fd);
    result.status = FileReadStatus::read;
    return result;
}

bool RegularFileReader::read(std::size_t count, std::string& bytes)
{
    if (fd < 0)
        return false;
    const std::size_t limit = bytes.size() + count;
    char buffer[1 << 16];
    while (bytes.size() < limit) {
        const std::size_t wanted = std::min(sizeof buffer, limit - bytes.size());
        const ssize_t got = ::read(fd, buffer, wanted);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return false;
        if (got == 0)
            break;
        bytes.append(buffer, static_cast<std::size_t>(got));
    }
    return true;
}

FileRead readRegularFile(const std::string& path, std::size_t maxBytes)
{
    RegularFileReader file;
    FileRead result = file.open(path);
    if (result.status != FileReadStatus::read)
        return result;
    // A gigabyte of zeros costs nothing to make (truncate): one that says
    // so is refused before anything is read. The size is otherwise only a
    // hint (a file may grow while it is read): the read itself stops one
    // byte past the limit.
    if (file.statedSize() > maxBytes) {
        result.status = FileReadStatus::tooLarge;
        return result;
    }
    const std::size_t limit = maxBytes + 1;
    if (file.statedSize() < limit)
        result.bytes.reserve(static_cast<std::size_t>(file.statedSize()));
    if (!file.read(limit, result.bytes)) {
        result.status = FileReadStatus::cannotRead;
        result.bytes.clear();
        return result;
    }
    if (result.bytes.size() > maxBytes) {
        result.status = FileReadStatus::tooLarge;
        result.bytes.clear();
        return result;
    }
    return result;
}

std::string readProblem(const FileRead& file, std::size_t maxBytes)
{
    switch (file.status) {
    case FileReadStatus::read:
        return {};
    case FileReadStatus::cannotOpen:
        return "it cannot be opened";
    case FileReadStatus::notAFile:
        return "it is " + file.kind + ", not a regular file";
    case FileReadStatus::tooLarge:
        return "it is larger than " + std::to_string(maxBytes) + " bytes";
    case FileReadStatus::cannotRead:
        break;
    }
    return "it cannot be read";
}

bool canOpenForReading(const std::string& path)
{
    // Non-blocking, as for a read: a named pipe counts as found here, and
    // the read then says what it is.
    const Descriptor file(::open(path.c_str(), OPEN_READ));
    struct stat info {};
    return file.fd >= 0 && ::fstat(file.fd, &info) == 0 && !S_ISDIR(info.st_mode);
}

RegularFileWriter::~RegularFileWriter()
{
    if (fd >= 0)
        ::close(fd);
}

FileWrite RegularFileWriter::open(const std::string& path)
{
    FileWrite result;
    // Not truncated on opening: only a regular file is emptied. Non-blocking,
    // so that a named pipe nobody reads refuses at once instead of waiting.
    Descriptor file(::open(path.c_str(), OPEN_WRITE, 0666));
    if (file.fd < 0) {
        result.status = FileWriteStatus::cannotOpen;
        return result;
    }
    struct stat info {};
    if (::fstat(file.fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        result.status = FileWriteStatus::notAFile;
        result.kind = kindOf(info.st_mode);
        return result;
    }
    if (::ftruncate(file.fd, 0) != 0) {
        result.status = FileWriteStatus::cannotWrite;
        return result;
    }
    std::swap(fd, file.fd);
    result.status = FileWriteStatus::written;
    return result;
}

bool writeAll(int fd, const char* data, std::size_t size)
{
    std::size_t done = 0;
    while (done < size) {
        const ssize_t put = ::write(fd, data + done, size - done);
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            return false;
        done += static_cast<std::size_t>(put);
    }
    return true;
}

bool RegularFileWriter::write(const std::string& bytes)
{
    return fd >= 0 && writeAll(fd, bytes.data(), bytes.size());
}

std::string otherThanAFileAt(const std::string& path)
{
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0 || S_ISREG(info.st_mode))
        return {};
    return kindOf(info.st_mode);
}

std::string writeProblem(const FileWrite& write, const std::string& what)
{
    switch (write.status) {
    case FileWriteStatus::written:
        return {};
    case FileWriteStatus::notAFile:
        return "cannot write " + what + ": it is " + write.kind + ", not a regular file";
    default:
        return "cannot write " + what;
    }
}

FileWrite writeRegularFile(const std::string& path, const std::string& bytes)
{
    RegularFileWriter writer;
    FileWrite result = writer.open(path);
    if (result.status == FileWriteStatus::written && !writer.write(bytes))
        result.status = FileWriteStatus::cannotWrite;
    return result;
}

} // namespace velorun
