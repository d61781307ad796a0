#pragma once
// Files replaced whole or not at all: the new bytes go to a temporary file
// beside the target ("<target>.tmp-XXXXXX", on the same file system so that
// the rename is one step), are flushed to disk, and only then renamed over
// it. A crash, a full disk or a file size limit leaves the old file as it
// was, never half of a new one. What this asks of the operating system is
// one file per system (AtomicFile_posix.cpp, AtomicFile_windows.cpp).
#include "framework/RegularFile.h"

#include <cstdint>
#include <string>
#include <vector>

namespace velorun {

// mkstemp: replaces the trailing XXXXXX of pathTemplate, creates that file
// exclusively (binary, owner-writable) and returns its descriptor, or -1
// with errno.
int createTemporaryFile(std::string& pathTemplate);
// The file's bytes are on the disk, not only in the system's cache.
bool flushToDisk(int fd);
// Renames source over target in one step (errno on failure).
bool replaceFile(const std::string& source, const std::string& target);
// A folder's new entries are on the disk (where the system asks for that).
void syncFolder(const std::string& folder);
// The temporary file of fd gets the permissions a plain create of target
// would have given: those of the file it replaces, or the default for a new
// one (mkstemp's owner-only otherwise).
void takePermissionsOf(int fd, const std::string& target);
#ifdef _WIN32
// The errno a caller compares with, for a system error code.
int errnoOfSystemError(unsigned long error);
#endif

// A temporary file beside target, fully written and flushed to disk; its
// path, or empty with a reason.
std::string writeTemporaryBeside(const std::string& target, const std::vector<uint8_t>& bytes, std::string& error);

// Writes bytes to path through a temporary file and a rename (replacing
// path when it exists); false with a one-line reason.
bool writeFileAtomically(const std::string& path, const std::vector<uint8_t>& bytes, std::string& error);

// The same for a file a user named: something other than a regular file at
// path is refused, a link followed, the permissions kept (AtomicFileWriter).
// Empty, or one line naming what was written ("the run file"): "cannot
// write the run file: it is a folder, not a regular file", "cannot write the
// run file: File too large".
std::string replaceRegularFile(const std::string& path, const std::string& bytes, const std::string& what);

// The same, written in pieces (a file too long to hold in memory first).
// Until commit the target is untouched; a writer destroyed without a commit
// removes its temporary file.
class AtomicFileWriter {
public:
    AtomicFileWriter() = default;
    ~AtomicFileWriter();
    AtomicFileWriter(const AtomicFileWriter&) = delete;
    AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

    // Status written: the temporary file is open and empty. Something other
    // than a regular file at path is refused (notAFile); a symbolic link is
    // followed, so the file it names is the one replaced.
    FileWrite open(const std::string& path);
    // False once any bytes could not be written (or nothing is open).
    bool write(const std::string& bytes);
    // Flushes, closes and renames the temporary file over the target; false
    // with the system's reason ("File too large") when any step failed, and
    // then the target is as it was and the temporary file is gone.
    bool commit(std::string& reason);

private:
    void discard();

    int fd = -1;
    int failure = 0; // the errno of the first failed write
    std::string temporary;
    std::string target;
};

} // namespace velorun
