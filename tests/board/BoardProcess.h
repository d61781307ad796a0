#pragma once
// A velorun-board process of a test, with its own data folder and its output
// in files; stopped (SIGTERM) when the object goes, and with the test
// however it ends.
#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace velorun::board::testing {

struct BoardProcessOptions {
    std::string database;       // VELORUN_BOARD_DB; empty: the data folder's SQLite file
    uint64_t fileSizeBytes = 0; // RLIMIT_FSIZE (SIGXFSZ ignored): a disk this full; 0: none
};

class BoardProcess {
public:
    BoardProcess(const std::filesystem::path& folder, const std::vector<std::string>& arguments,
                 const BoardProcessOptions& options = {});
    ~BoardProcess() { stop(); }
    BoardProcess(const BoardProcess&) = delete;
    BoardProcess& operator=(const BoardProcess&) = delete;

    // SIGTERM, and waits for it to end.
    void stop();
    // SIGKILL: no chance to finish anything.
    void killNow();

    // The port a serve says it listens on; 0 when it did not within 30 s.
    int port() const;
    std::string logText() const;

private:
    std::filesystem::path out;
    std::filesystem::path log;
    pid_t pid = 0;
};

} // namespace velorun::board::testing
