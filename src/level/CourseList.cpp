#include "level/CourseList.h"

#include "framework/AssetPath.h"
#include "framework/ExecutablePath.h"
#include "framework/Fatal.h"
#include "framework/FileLimits.h"
#include "framework/RegularFile.h"
#include "level/ObjectMetadata.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <system_error>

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

// Whether folder / written, its links followed as far as they lead, is
// still below folder. Only a link below the folder can lead out (written has
// no ".."), so the path is resolved only when one of its parts is a link: a
// list of thousands of plain names costs one look at each. A missing file
// counts by the part of its path that exists (looked at again each time the
// list is read).
bool leadsBelow(const fs::path& folder, const std::string& written)
{
    fs::path at = folder;
    bool linked = false;
    for (const fs::path& part : fs::path(written)) {
        at /= part;
        std::error_code error;
        const fs::file_status status = fs::symlink_status(at, error);
        if (fs::is_symlink(status)) {
            linked = true;
            break;
        }
        if (!fs::exists(status))
            break;
    }
    if (!linked)
        return true;
    std::error_code error;
    const fs::path base = fs::weakly_canonical(folder.empty() ? fs::path(".") : folder, error);
    if (error)
        return false;
    const fs::path target = fs::weakly_canonical(folder / written, error);
    if (error)
        return false;
    const fs::path below = target.lexically_relative(base);
    return !below.empty() && *below.begin() != "..";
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
    const auto courses = document.is_object() ? document.find("courses") : document.end();
    if (!document.is_object() || courses == document.end() || !courses->is_array()) {
        problems.push_back(listPath + ": it holds no \"courses\" array");
        return {};
    }
    const fs::path folder = fs::path(listPath).parent_path();
    std::vector<Course> list;
    std::size_t number = 0;
    for (const nlohmann::json& entry : *courses) {
        ++number;
        const std::string course = listPath + ": course " + std::to_string(number);
        const auto file = entry.is_object() ? entry.find("file") : entry.end();
        const auto name = entry.is_object() ? entry.find("name") : entry.end();
        if (!entry.is_object() || file == entry.end() || !file->is_string() || name == entry.end()
            || !name->is_string()) {
            problems.push_back(course + " has no \"file\" and \"name\" texts");
            continue;
        }
        // A blank line in the list could not be told from no course at all.
        if (name->get_ref<const std::string&>().empty()) {
            problems.push_back(course + " has an empty \"name\"");
            continue;
        }
        const std::string written = file->get<std::string>();
        if (!staysBeside(written)) {
            problems.push_back(course + "'s file is not in the list's folder");
            continue;
        }
        if (!leadsBelow(folder, written)) {
            problems.push_back(course + "'s file is not in the list's folder: a link on its way leads out of it");
            continue;
        }
        list.push_back({name->get<std::string>(), (folder / written).string()});
    }
    return list;
}

std::string courseListInTheWay(const std::string& startDirectory)
{
    for (const std::string& folder : assetSearchFolders(startDirectory).folders) {
        const fs::path path = fs::path(folder) / COURSE_LIST_FILE;
        std::error_code error;
        if (fs::exists(fs::symlink_status(path, error)))
            return path.string();
    }
    return {};
}

std::string findCourseList()
{
    if (std::string list = findAssetPath(COURSE_LIST_FILE); !list.empty())
        return list;
    const std::optional<std::string> executable = executablePath();
    if (!executable)
        fatalExit(executablePathError());
    return courseListInTheWay(fs::path(*executable).parent_path().string());
}

} // namespace velorun
