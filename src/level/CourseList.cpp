/*
 * Reads a JSON course list into names and level paths, keeping the order of the file. A fault in
 * the list as a whole ends the read with no courses, while a faulty entry costs only itself. Lines
 * are appended to problems and earlier ones stay. The level files are not opened here, so a listed
 * course may still fail to load.
 */
#include "level/CourseList.h"

#include "framework/FileLimits.h"
#include "framework/RegularFile.h"
#include "level/ObjectMetadata.h"

#include <nlohmann/json.hpp>

#include <filesystem>

namespace velorun {

namespace fs = std::filesystem;

namespace {

// A plain file name or a path below the list's folder; never absolute, never
// climbing out.
bool staysBeside(const std::string& file)
{
    // The root name is tested apart from absoluteness because on Windows "C:level.obj" is relative
    // and yet names a drive.
    const fs::path path(file);
    if (file.empty() || path.is_absolute() || path.has_root_name())
        return false;
    // Whole components are compared, so "a..b.obj" passes, while "sub/../level.obj" is refused
    // even though it would end up inside.
    for (const fs::path& part : path) {
        if (part == "..")
            return false;
    }
    return true;
}

} // namespace

std::vector<Course> readCourseList(const std::string& listPath, std::vector<std::string>& problems)
{
    const FileRead file = readRegularFile(listPath, COURSE_LIST_MAX_BYTES);
    if (file.status != FileReadStatus::read) {
        problems.push_back(listPath + ": " + readProblem(file, COURSE_LIST_MAX_BYTES));
        return {};
    }
    nlohmann::json document;
    try {
        document = parseBoundedJson(file.bytes, "course list");
    } catch (const std::exception& error) {
        problems.push_back(listPath + ": " + error.what());
        return {};
    }
    // A document that is no object takes end() here, and the next test turns it away before
    // courses is dereferenced.
    const auto courses = document.is_object() ? document.find("courses") : document.end();
    if (!document.is_object() || courses == document.end() || !courses->is_array()) {
        problems.push_back(listPath + ": it holds no \"courses\" array");
        return {};
    }
    const fs::path folder = fs::path(listPath).parent_path();
    std::vector<Course> list;
    std::size_t number = 0;
    for (const nlohmann::json& entry : *courses) {
        // Counted before any check, so the number in a message is the entry's place in the file,
        // starting at 1, with skipped entries included.
        ++number;
        const auto file = entry.is_object() ? entry.find("file") : entry.end();
        const auto name = entry.is_object() ? entry.find("name") : entry.end();
        if (!entry.is_object() || file == entry.end() || !file->is_string() || name == entry.end()
            || !name->is_string()) {
            problems.push_back(listPath + ": course " + std::to_string(number) + " has no \"file\" and \"name\" texts");
            continue;
        }
        const std::string written = file->get<std::string>();
        if (!staysBeside(written)) {
            problems.push_back(listPath + ": course " + std::to_string(number) + "'s file is not in the list's folder");
            continue;
        }
        list.push_back({name->get<std::string>(), (folder / written).string()});
    }
    return list;
}

} // namespace velorun
