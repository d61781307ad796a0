#include "PostgresTestSupport.h"

#include "Database.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <stdexcept>
#include <system_error>

namespace velorun::board::testing {

namespace {

namespace fs = std::filesystem;

const fs::path BIN = "/usr/lib/postgresql/15/bin";

// A port nothing listens on now.
int freePort()
{
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        throw std::runtime_error("no free port");
    close(fd);
    return ntohs(address.sin_port);
}

bool root() { return geteuid() == 0; }

// The command as the server's user: postgres when we are root.
std::string asServerUser(const std::string& command) { return root() ? "runuser -u postgres -- " + command : command; }

void run(const std::string& command)
{
    if (std::system(command.c_str()) != 0)
        throw std::runtime_error("failed: " + command);
}

} // namespace

bool TestPostgres::available()
{
    std::error_code error;
    return fs::exists(BIN / "initdb", error) && fs::exists(BIN / "pg_ctl", error) && (!root() || getpwnam("postgres"));
}

TestPostgres::TestPostgres()
{
    std::string pattern = (fs::temp_directory_path() / "velorun-postgres-XXXXXX").string();
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("no temporary folder for PostgreSQL");
    folder = pattern;
    if (root()) {
        const passwd* user = getpwnam("postgres");
        if (!user || chown(folder.c_str(), user->pw_uid, user->pw_gid) != 0)
            throw std::runtime_error("cannot give the cluster's folder to postgres");
    }
    port = freePort();
    try {
        run(asServerUser((BIN / "initdb").string() + " -D " + (folder / "data").string() +
                         " -A trust -U postgres --no-sync >" + (folder / "initdb.log").string() + " 2>&1"));
        control("start");
    } catch (...) {
        fs::remove_all(folder);
        throw;
    }
    guard();
}

void TestPostgres::guard()
{
    // A guardian process outlives a test program killed or crashed: it
    // waits for the end of a pipe only this program writes, and then stops
    // and removes the cluster (a no-op when the destructor did).
    // Close-on-exec: the servers a test starts must not hold it open.
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0)
        return;
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[1]);
        char byte = 0;
        while (read(fds[0], &byte, 1) > 0) {
        }
        try {
            control("stop -m immediate");
        } catch (const std::exception&) {
        }
        std::error_code error;
        fs::remove_all(folder, error);
        _exit(0);
    }
    close(fds[0]);
    if (pid < 0)
        close(fds[1]);
    else
        guardian = fds[1];
}

TestPostgres::~TestPostgres()
{
    try {
        control("stop -m immediate");
    } catch (const std::exception&) {
    }
    std::error_code error;
    fs::remove_all(folder, error);
    if (guardian >= 0)
        close(guardian);
}

void TestPostgres::control(const std::string& action)
{
    // Loopback only, its socket in its own folder; fsync off: a test's data
    // need not outlive a power cut.
    run(asServerUser((BIN / "pg_ctl").string() + " -D " + (folder / "data").string() + " -l " +
                     (folder / "server.log").string() + " -w -o \"-p " + std::to_string(port) + " -k " +
                     folder.string() + " -c listen_addresses=127.0.0.1 -c fsync=off\" " + action + " >/dev/null 2>&1"));
}

void TestPostgres::restart()
{
    control("stop -m fast");
    control("start");
}

std::string TestPostgres::newDatabase()
{
    const std::string name = "board_" + std::to_string(++made);
    const std::string server = "postgresql://postgres@127.0.0.1:" + std::to_string(port) + "/";
    {
        std::unique_ptr<Database> admin = openDatabase(server + "postgres");
        admin->exec("CREATE DATABASE " + name);
    }
    return server + name;
}

TestPostgres& sharedPostgres()
{
    static TestPostgres server;
    return server;
}

} // namespace velorun::board::testing
