#pragma once
// The one way the game and its tools read a file: a path named by a user,
// a level or the asset search may be anything a path can name, a folder, a
// device that never ends (/dev/zero), a named pipe that blocks until someone
// writes. Only regular files are read, and never more than a stated size
// (FileLimits.h has the bound of each kind of file).
#include <cstddef>
#include <cstdint>
#include <string>

namespace velorun {

enum class FileReadStatus {
    read,        // the whole file is in bytes
    cannotOpen,  // missing, not permitted, ...
    notAFile,    // a folder, device, pipe or socket: kind says which
    tooLarge,    // more than maxBytes
    cannotRead,  // an error while reading
};

struct FileRead {
    FileReadStatus status = FileReadStatus::cannotOpen;
    std::string kind; // "a folder", "a device", ... when notAFile
    std::string bytes;
};

// Opens without blocking and checks the type of what was opened before
// reading it, then reads at most maxBytes + 1 bytes, whatever size the file
// claims; a file that already claims more is refused unread.
FileRead readRegularFile(const std::string& path, std::size_t maxBytes);

// The same reading in steps, for a file whose first bytes say how long it
// should be: a header can be checked before the rest is read.
class RegularFileReader {
public:
    RegularFileReader() = default;
    ~RegularFileReader();
    RegularFileReader(const RegularFileReader&) = delete;
    RegularFileReader& operator=(const RegularFileReader&) = delete;

    // Status read: a regular file is open, nothing read yet (bytes empty).
    FileRead open(const std::string& path);
    // The size the system gave when it was opened: only a hint, since a
    // file may grow or shrink while it is read.
    std::uintmax_t statedSize() const { return size; }
    // Appends up to count more bytes (fewer at the end of the file); false
    // on an error.
    bool read(std::size_t count, std::string& bytes);

private:
    int fd = -1;
    std::uintmax_t size = 0;
};

// Why a read failed, for "<what>: <problem>": "it is a named pipe, not a
// regular file", "it is larger than N bytes" (maxBytes as given to the read),
// "it cannot be opened", "it cannot be read"; empty when it did not fail.
std::string readProblem(const FileRead& file, std::size_t maxBytes);

// True when something at path opens for reading (without blocking, and not
// a folder): what a search for a file may take as found. Reading it can
// still refuse what it is.
bool canOpenForReading(const std::string& path);

enum class FileWriteStatus {
    written,
    cannotOpen,  // no such folder, not permitted, a pipe nobody reads, ...
    notAFile,    // kind says what is there instead
    cannotWrite, // an error while writing
};

struct FileWrite {
    FileWriteStatus status = FileWriteStatus::cannotOpen;
    std::string kind; // as for FileRead
};

// Creates or replaces a regular file with these bytes. Something other than
// a regular file at the path is left as it is.
FileWrite writeRegularFile(const std::string& path, const std::string& bytes);

// What is at path when it is not a regular file ("a folder", as FileRead's
// kind), symbolic links followed; empty for a regular file or nothing.
std::string otherThanAFileAt(const std::string& path);

// Why a write failed, in one line naming what was written ("the run
// file"); empty when it did not fail.
std::string writeProblem(const FileWrite& write, const std::string& what);

// Writes every byte to an open file, going on after interruptions and short
// writes; false on an error (errno says which).
bool writeAll(int fd, const char* data, std::size_t size);

// The same as writeRegularFile, written in pieces (a file too long to hold in memory first).
class RegularFileWriter {
public:
    RegularFileWriter() = default;
    ~RegularFileWriter();
    RegularFileWriter(const RegularFileWriter&) = delete;
    RegularFileWriter& operator=(const RegularFileWriter&) = delete;

    // Status written: the file is open and empty.
    FileWrite open(const std::string& path);
    // False when the bytes could not all be written (or nothing is open).
    bool write(const std::string& bytes);

private:
    int fd = -1;
};

} // namespace velorun
