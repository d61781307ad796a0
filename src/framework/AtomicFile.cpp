/*
 * Replaces a file's contents by writing a temporary neighbour, flushing it and renaming it over
 * the target. writeFileAtomically does this for bytes held in memory; AtomicFileWriter takes them
 * in pieces through open, write and commit, and replaceRegularFile drives that writer in one call.
 * Failures arrive in errno, so each is stored or turned into text before clean-up calls can
 * overwrite it.
 */
#include "framework/AtomicFile.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include <unistd.h>

namespace velorun {

namespace {

std::string systemError(const std::string& what)
{
    return what + ": " + std::strerror(errno);
}

std::string folderOf(const std::string& path)
{
    return std::filesystem::path(path).parent_path().string();
}

// The file a write to path would change: through a symbolic link, the file
// it names (a rename over the link would replace the link instead).
std::string followLinks(const std::string& path)
{
    std::error_code code;
    if (!std::filesystem::is_symlink(path, code))
        return path;
    const std::filesystem::path real = std::filesystem::canonical(path, code);
    return code ? path : real.string();
}

} // namespace

std::string writeTemporaryBeside(const std::string& target, const std::vector<uint8_t>& bytes, std::string& error)
{
    std::string temporary = target + ".tmp-XXXXXX";
    const int fd = createTemporaryFile(temporary);
    if (fd < 0) {
        error = systemError("cannot create a file in " + folderOf(target));
        return {};
    }
    const bool ok = writeAll(fd, reinterpret_cast<const char*>(bytes.data()), bytes.size()) && flushToDisk(fd);
    if (!ok)
        error = systemError("cannot write " + temporary);
    // close can report a late write error. It runs after a failed write too, and testing ok then
    // keeps the earlier message.
    if (::close(fd) != 0 && ok) {
        error = systemError("cannot write " + temporary);
        ::unlink(temporary.c_str());
        return {};
    }
    if (!ok) {
        ::unlink(temporary.c_str());
        return {};
    }
    return temporary;
}

// Takes path as it stands: a symbolic link there is itself replaced, and the permissions stay
// those createTemporaryFile gave.
bool writeFileAtomically(const std::string& path, const std::vector<uint8_t>& bytes, std::string& error)
{
    const std::string temporary = writeTemporaryBeside(path, bytes, error);
    if (temporary.empty())
        return false;
    if (!replaceFile(temporary, path)) {
        error = systemError("cannot rename " + temporary + " to " + path);
        ::unlink(temporary.c_str());
        return false;
    }
    syncFolder(folderOf(path));
    return true;
}

AtomicFileWriter::~AtomicFileWriter()
{
    discard();
}

// Resets what it releases, so a repeated call, such as the destructor's after commit, does
// nothing.
void AtomicFileWriter::discard()
{
    if (fd >= 0)
        ::close(fd);
    if (!temporary.empty())
        ::unlink(temporary.c_str());
    fd = -1;
    failure = 0;
    temporary.clear();
}

FileWrite AtomicFileWriter::open(const std::string& path)
{
    discard();
    FileWrite result;
    target = followLinks(path);
    result.kind = otherThanAFileAt(target);
    if (!result.kind.empty()) {
        result.status = FileWriteStatus::notAFile;
        return result;
    }
    temporary = target + ".tmp-XXXXXX";
    fd = createTemporaryFile(temporary);
    if (fd < 0) {
        // No file was created under this name, so discard must not try to remove it.
        temporary.clear();
        result.status = FileWriteStatus::cannotOpen;
        return result;
    }
    takePermissionsOf(fd, target);
    result.status = FileWriteStatus::written;
    return result;
}

bool AtomicFileWriter::write(const std::string& bytes)
{
    // One failure blocks later writes: if the second of three pieces fails, the third is refused
    // and commit cannot install a file with a gap.
    if (fd < 0 || failure != 0)
        return false;
    if (writeAll(fd, bytes.data(), bytes.size()))
        return true;
    // A failure of 0 means no error, so EIO stands in when errno was left at 0.
    failure = errno != 0 ? errno : EIO;
    return false;
}

bool AtomicFileWriter::commit(std::string& reason)
{
    if (fd < 0) {
        reason = std::strerror(EBADF);
        return false;
    }
    if (failure == 0 && !flushToDisk(fd))
        failure = errno;
    // close comes first in the test so that the descriptor is released even after an earlier
    // failure, whose errno is kept.
    if (::close(fd) != 0 && failure == 0)
        failure = errno;
    fd = -1;
    if (failure == 0 && !replaceFile(temporary, target))
        failure = errno;
    if (failure != 0) {
        reason = std::strerror(failure);
        discard();
        return false;
    }
    // The rename used up the temporary name, leaving the destructor nothing to unlink.
    temporary.clear();
    syncFolder(folderOf(target));
    return true;
}

std::string replaceRegularFile(const std::string& path, const std::string& bytes, const std::string& what)
{
    AtomicFileWriter file;
    if (const std::string problem = writeProblem(file.open(path), what); !problem.empty())
        return problem;
    // The result can be ignored because commit reports the stored failure.
    file.write(bytes);
    std::string reason;
    return file.commit(reason) ? std::string() : "cannot write " + what + ": " + reason;
}

} // namespace velorun
