/*
 * Keeps a joined board's account as a small JSON object in a file. readAccount and writeAccount
 * share the keys board, name and token, so a key renamed in one must be renamed in the other.
 * Reading tells two outcomes apart: no file leaves problem untouched, a file without a usable
 * account fills it. Nothing is held between calls; the caller passes the path each time.
 */
#include "boardclient/BoardAccount.h"

#include "framework/AtomicFile.h"
#include "framework/BoundedJson.h"
#include "framework/RegularFile.h"
#include "framework/XdgFolder.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <system_error>

namespace velorun {
namespace {

constexpr std::size_t MAX_ACCOUNT_BYTES = 64 * 1024;

} // namespace

std::string defaultAccountPath()
{
    return dataFolder("velorun/board.json");
}

std::optional<BoardAccount> readAccount(const std::string& path, std::string& problem)
{
    std::error_code code;
    if (path.empty() || !std::filesystem::exists(path, code))
        return std::nullopt;
    const FileRead file = readRegularFile(path, MAX_ACCOUNT_BYTES);
    if (file.status != FileReadStatus::read) {
        problem = path + ": " + readProblem(file, MAX_ACCOUNT_BYTES);
        return std::nullopt;
    }
    try {
        const nlohmann::json document = parseBoundedJson(file.bytes, "board.json");
        BoardAccount account;
        // With a null default a missing key fails like one of the wrong kind: neither is a string.
        // is_object comes first because value() throws on an array or a number.
        if (document.is_object() && document.value("board", nlohmann::json()).is_string()
            && document.value("name", nlohmann::json()).is_string()
            && document.value("token", nlohmann::json()).is_string()) {
            account.board = document["board"].get<std::string>();
            account.name = document["name"].get<std::string>();
            account.token = document["token"].get<std::string>();
            // An empty name is let through, an empty board or token is not. Those, wrong kinds and
            // parse errors all end in the one message below.
            if (!account.board.empty() && !account.token.empty())
                return account;
        }
    } catch (const nlohmann::json::exception&) {
    }
    problem = path + ": not a joined board (join again with --board URL --join NAME)";
    return std::nullopt;
}

bool writeAccount(const std::string& path, const BoardAccount& account, std::string& problem)
{
    std::error_code code;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), code);
    const std::string text
        = nlohmann::json{{"board", account.board}, {"name", account.name}, {"token", account.token}}.dump(2) + "\n";
    // The temporary file is made owner-only and renamed as it is: no moment
    // when the token is readable by others.
    return writeFileAtomically(path, std::vector<uint8_t>(text.begin(), text.end()), problem);
}

bool forgetAccount(const std::string& path, std::string& problem)
{
    std::error_code code;
    std::filesystem::remove(path, code);
    // remove reports a missing file through its return value, not through code, so forgetting
    // twice still succeeds.
    if (code) {
        problem = path + ": " + code.message();
        return false;
    }
    return true;
}

} // namespace velorun
