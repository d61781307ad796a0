#include "level/ObjNameLimits.h"

#include <assimp/IOStream.hpp>
#include <assimp/IOSystem.hpp>

#include <filesystem>
#include <memory>
#include <set>
#include <string_view>
#include <vector>

namespace velorun {

namespace {

constexpr std::string_view WHITESPACE = " \t\r\f\v";

// False when the file does not open; text is left empty unless wanted.
bool readAll(Assimp::IOSystem& io, const std::string& path, std::string* text)
{
    Assimp::IOStream* stream = io.Open(path.c_str(), "rb");
    if (stream == nullptr)
        return false;
    if (text != nullptr) {
        text->assign(stream->FileSize(), '\0');
        const std::size_t read = text->empty() ? 0 : stream->Read(text->data(), 1, text->size());
        text->resize(read);
    }
    io.Close(stream);
    return true;
}

// The corners of an "f" line: its words after the keyword.
std::size_t faceCorners(std::string_view rest)
{
    std::size_t corners = 0;
    std::size_t at = rest.find_first_not_of(WHITESPACE);
    while (at != std::string_view::npos) {
        ++corners;
        const std::size_t end = rest.find_first_of(WHITESPACE, at);
        at = end == std::string_view::npos ? end : rest.find_first_not_of(WHITESPACE, end);
    }
    return corners;
}

// The keyword of a line and what follows it, both without surrounding white space.
std::pair<std::string_view, std::string_view> splitLine(std::string_view line)
{
    const std::size_t start = line.find_first_not_of(WHITESPACE);
    if (start == std::string_view::npos)
        return {};
    const std::size_t keywordEnd = std::min(line.find_first_of(WHITESPACE, start), line.size());
    const std::size_t restStart = std::min(line.find_first_not_of(WHITESPACE, keywordEnd), line.size());
    const std::size_t restEnd = line.find_last_not_of(WHITESPACE);
    const std::string_view rest = restEnd == std::string_view::npos || restEnd < restStart
        ? std::string_view()
        : line.substr(restStart, restEnd + 1 - restStart);
    return {line.substr(start, keywordEnd - start), rest};
}

// Calls each(number, line) for the lines of text, without their '\n'. A big
// model has millions of lines: they are views into text, not copies.
template <typename Each>
void forEachLine(std::string_view text, Each each)
{
    int number = 0;
    for (std::size_t start = 0; start < text.size();) {
        const std::size_t end = std::min(text.find('\n', start), text.size());
        each(++number, text.substr(start, end - start));
        start = end + 1;
    }
}

void scanMaterialLibrary(const std::string& library, std::string_view text, ObjNameOverruns& overruns)
{
    std::string material;
    bool inMaterial = false;
    forEachLine(text, [&](int number, std::string_view line) {
        const auto [keyword, rest] = splitLine(line);
        if (!inMaterial && !keyword.empty() && keyword[0] != '#' && keyword != "newmtl"
            && overruns.statementBeforeMaterial.empty())
            overruns.statementBeforeMaterial = library + ": line " + std::to_string(number) + ": '"
                + std::string(keyword) + "' comes before any 'newmtl'";
        if (keyword == "newmtl") {
            material = rest;
            inMaterial = true;
        }
        else if (keyword == "map_Kd" && rest.size() > LEVEL_NAME_LIMIT && !overruns.textureNames.contains(material))
            overruns.textureNames[material] = rest.size();
    });
}

} // namespace

ObjNameOverruns findObjNameOverruns(Assimp::IOSystem& io, const std::string& objPath)
{
    ObjNameOverruns overruns;
    std::string model;
    if (!readAll(io, objPath, &model))
        return overruns;
    std::vector<std::string> libraries;
    forEachLine(model, [&](int number, std::string_view line) {
        const auto [keyword, rest] = splitLine(line);
        if (keyword == "f" && overruns.faceOverLimit.empty()) {
            if (const std::size_t corners = faceCorners(rest); corners > LEVEL_FACE_VERTEX_LIMIT)
                overruns.faceOverLimit = std::filesystem::path(objPath).filename().string() + ": line "
                    + std::to_string(number) + ": a face of " + std::to_string(corners)
                    + " vertices; faces may have at most " + std::to_string(LEVEL_FACE_VERTEX_LIMIT);
        } else if (keyword == "o" || keyword == "g") {
            // The reader ends a name at the first space.
            const std::string name(rest.substr(0, std::min(rest.find_first_of(WHITESPACE), rest.size())));
            if (name.size() > LEVEL_NAME_LIMIT) {
                if (overruns.objectName.empty())
                    overruns.objectName = name;
                overruns.objectNames.push_back(name);
            }
        } else if (keyword == "mtllib" && !rest.empty()) {
            libraries.emplace_back(rest);
        }
    });
    const std::filesystem::path folder = std::filesystem::path(objPath).parent_path();
    // The model reader opens the model's own name with ".mtl" in place of
    // ".obj" when a library it is told of is not there.
    const std::string fallback = objPath.substr(0, objPath.size() - 3) + "mtl";
    std::set<std::string> scanned;
    for (const std::string& library : libraries) {
        std::string path = (folder / library).string();
        std::string name = library;
        if (!io.Exists(path.c_str())) {
            path = fallback;
            name = std::filesystem::path(fallback).filename().string();
            if (!io.Exists(path.c_str()))
                continue;
        }
        // Opened every time, scanned once: the names are the same each time.
        const bool first = scanned.insert(path).second;
        std::string text;
        if (!readAll(io, path, first ? &text : nullptr))
            break;
        if (first)
            scanMaterialLibrary(name, text, overruns);
    }
    return overruns;
}

std::string nameLimitReason(std::size_t length)
{
    return "the name is " + std::to_string(length) + " bytes long; names must be at most "
        + std::to_string(LEVEL_NAME_LIMIT) + " bytes";
}

} // namespace velorun
