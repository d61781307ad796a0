#pragma once
// The board's schema migrations (schema/NNN_*.sql) and page templates
// (templates/*.html), built into the program from their files so that a
// server carries exactly the schema and pages it was built with.
#include "Database.h"

#include <optional>
#include <string>
#include <vector>

namespace velorun::board {

std::vector<Migration> boardMigrations();
// A template by file name ("level.html"); none when there is no such file.
std::optional<std::string> boardTemplate(const std::string& name);

} // namespace velorun::board
