#pragma once
// The board a player joined: its address, the name and the token it gave,
// kept in their own file (board.json beside the runs, the owner's alone),
// never in the settings, which stay the player's own file to share.
#include <optional>
#include <string>

namespace velorun {

struct BoardAccount {
    std::string board;
    std::string name;
    std::string token;
};

// $XDG_DATA_HOME/velorun/board.json (%LOCALAPPDATA%\velorun\board.json);
// empty when there is no data folder.
std::string defaultAccountPath();

// None without a problem when no file is there; a file that cannot be read
// or is not an account is none with the problem in one line.
std::optional<BoardAccount> readAccount(const std::string& path, std::string& problem);
// Written whole or not at all, readable by its owner only; false with the
// reason.
bool writeAccount(const std::string& path, const BoardAccount& account, std::string& problem);
// The file removed (true when there was none).
bool forgetAccount(const std::string& path, std::string& problem);

} // namespace velorun
