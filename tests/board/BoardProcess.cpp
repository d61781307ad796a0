#include "BoardProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

namespace velorun::board::testing {

namespace fs = std::filesystem;

namespace {

std::string contents(const fs::path& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

} // namespace

BoardProcess::BoardProcess(const fs::path& folder, const std::vector<std::string>& arguments, const BoardProcessOptions& options)
    : out(folder / "out"), log(folder / "log")
{
    fs::create_directories(folder);
    // Emptied before the start, so that port() reads this start's line only.
    std::ofstream(out, std::ios::trunc).close();
    const pid_t parent = getpid();
    pid = fork();
    if (pid == 0) {
        // Ends with the test, however the test ends.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (getppid() != parent)
            _exit(127);
        setenv("XDG_DATA_HOME", (folder / "data").c_str(), 1);
        if (!options.database.empty())
            setenv("VELORUN_BOARD_DB", options.database.c_str(), 1);
        // Opened before the limit: the log may grow past it, and it goes on
        // from a start before in the same folder.
        const int outFd = open(out.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
        const int logFd = open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
        dup2(outFd, 1);
        dup2(logFd, 2);
        if (options.fileSizeBytes) {
            // A write past the limit fails with EFBIG, as on a full disk,
            // rather than killing the writer.
            signal(SIGXFSZ, SIG_IGN);
            const rlimit bound{options.fileSizeBytes, options.fileSizeBytes};
            setrlimit(RLIMIT_FSIZE, &bound);
        }
        std::vector<const char*> argv{VELORUN_BOARD_PROGRAM};
        for (const std::string& argument : arguments)
            argv.push_back(argument.c_str());
        argv.push_back(nullptr);
        execv(VELORUN_BOARD_PROGRAM, const_cast<char* const*>(argv.data()));
        _exit(127);
    }
}

void BoardProcess::stop()
{
    if (pid <= 0)
        return;
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    pid = 0;
}

void BoardProcess::killNow()
{
    if (pid <= 0)
        return;
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    pid = 0;
}

int BoardProcess::port() const
{
    const std::string line = "serving http://127.0.0.1:";
    for (int i = 0; i < 300; ++i) {
        const std::string text = contents(out);
        const std::size_t at = text.find(line);
        if (at != std::string::npos && text.find('/', at + line.size()) != std::string::npos)
            return std::stoi(text.substr(at + line.size()));
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return 0;
}

std::string BoardProcess::logText() const { return contents(log); }

} // namespace velorun::board::testing
