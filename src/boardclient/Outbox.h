#pragma once
// Runs on their way to the board: a file each, named by its SHA-256 (the
// same run put twice is one file), written whole before any send and removed
// only once the board has it. A run the board refuses is moved aside into
// refused/ with a file giving the board's reason, never lost.
#include <cstdint>
#include <string>
#include <vector>

namespace velorun {

class Outbox {
public:
    explicit Outbox(std::string folder) : folder(std::move(folder)) {}

    // The outbox beside the runs folder: $XDG_DATA_HOME/velorun/outbox.
    static std::string defaultFolder();

    // The file's path, or empty with the problem.
    std::string put(const std::vector<uint8_t>& file, std::string& problem) const;
    // The runs waiting, oldest first.
    std::vector<std::string> waiting() const;
    void remove(const std::string& path) const;
    // Into refused/, with "<name>.reason" holding reason.
    void setAside(const std::string& path, const std::string& reason) const;
    std::string refusedFolder() const;

    const std::string& path() const { return folder; }

private:
    std::string folder;
};

} // namespace velorun
