#include "level/ObjNameLimits.h"

#include <assimp/IOStream.hpp>
#include <assimp/IOSystem.hpp>

#include <algorithm>
#include <charconv>

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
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

// A number as the model reader reads coordinates ("+" allowed, no hex).
bool isNumber(std::string_view word)
{
    if (!word.empty() && word[0] == '+')
        word.remove_prefix(1);
    double value = 0.0;
    const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
    return error == std::errc() && end == word.data() + word.size();
}

std::vector<std::string_view> wordsOf(std::string_view rest)
{
    std::vector<std::string_view> words;
    for (std::size_t at = rest.find_first_not_of(WHITESPACE); at != std::string_view::npos;) {
        const std::size_t end = std::min(rest.find_first_of(WHITESPACE, at), rest.size());
        words.push_back(rest.substr(at, end - at));
        at = rest.find_first_not_of(WHITESPACE, end);
    }
    return words;
}

// Follows the lines that hold geometry for the first one the model reader
// may fail on. A positive face index is only known to be beyond the
// vertices once the file is read: the reader looks it up at the end.
class SyntaxScan {
public:
    void follow(int number, std::string_view keyword, std::string_view rest)
    {
        if (keyword == "v" || keyword == "vt" || keyword == "vn")
            return coordinates(number, keyword, rest);
        if (keyword == "f" || keyword == "l" || keyword == "p")
            return corners(number, rest);
        if (!keyword.empty() && (keyword[0] == 'f' || keyword[0] == 'l' || keyword[0] == 'p'))
            suspect(number, quotedWord(keyword) + " is not an OBJ statement: the model reader reads a line starting with '"
                                + std::string(1, keyword[0]) + "' as a face");
    }

    // "line N: ..." or "".
    std::string first() const
    {
        std::optional<std::pair<int, std::string>> beyond;
        const auto past = std::find_if(rising.begin(), rising.end(), [&](const auto& at) { return at.second > vertices; });
        if (past != rising.end())
            beyond = std::pair(past->first, "vertex index " + std::to_string(past->second) + " is beyond the file's "
                                                + vertexCount(vertices));
        const std::optional<std::pair<int, std::string>>& earlier
            = !found || (beyond && beyond->first < found->first) ? beyond : found;
        return earlier ? "line " + std::to_string(earlier->first) + ": " + earlier->second : std::string();
    }

private:
    static std::string vertexCount(long long count)
    {
        return std::to_string(count) + (count == 1 ? " vertex" : " vertices");
    }
    static std::string quotedWord(std::string_view word) { return "\"" + std::string(word) + "\""; }

    void suspect(int number, std::string what)
    {
        if (!found)
            found = std::pair(number, std::move(what));
    }

    void coordinates(int number, std::string_view keyword, std::string_view rest)
    {
        const std::vector<std::string_view> words = wordsOf(rest);
        for (std::string_view word : words) {
            if (!isNumber(word))
                return suspect(number, quotedWord(word) + " is not a number");
        }
        if (keyword == "v") {
            ++vertices;
            if (words.size() < 3)
                suspect(number, "a vertex of " + std::to_string(words.size()) + " coordinates; vertices have 3");
        }
    }

    void corners(int number, std::string_view rest)
    {
        for (std::string_view corner : wordsOf(rest)) {
            const std::string_view index = corner.substr(0, corner.find('/'));
            long long value = 0;
            const auto [end, error] = std::from_chars(index.data(), index.data() + index.size(), value);
            if (error != std::errc() || end != index.data() + index.size())
                return suspect(number, quotedWord(corner) + " is not a vertex index");
            if (value == 0)
                return suspect(number, "vertex index 0: indices count from 1");
            if (value < 0 && -value > vertices)
                return suspect(number, "vertex index " + std::to_string(value) + " reaches back past the "
                                           + vertexCount(vertices) + " before it");
            if (value > vertices && (rising.empty() || value > rising.back().second))
                rising.emplace_back(number, value);
        }
    }

    long long vertices = 0;
    std::optional<std::pair<int, std::string>> found;
    // Lines of indices past the vertices before them, each higher than the
    // last: the first beyond all the file's vertices is among them.
    std::vector<std::pair<int, long long>> rising;
};

void scanMaterialLibrary(const std::string& library, std::string_view text, ObjNameOverruns& overruns,
                         std::set<std::string>& materials)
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
            materials.insert(material);
            inMaterial = true;
        }
        else if (keyword == "map_Kd" && rest.size() > LEVEL_NAME_LIMIT && !overruns.textureNames.contains(material))
            overruns.textureNames[material] = rest.size();
    });
}


// The model reader ends an "o" name here; a "g" name runs to the end of its line.
constexpr std::string_view OBJECT_NAME_END = std::string_view(" \t\r\f\0", 5);
// Where the model reader puts faces with no object before them.
constexpr const char* DEFAULT_OBJECT = "defaultobject";

// A line of the model that decides which object its faces belong to.
struct NameLine {
    enum Kind { object, group, material, faces, skipped } kind;
    int line = 0;
    std::string name; // as written
};

// Follows the lines as the model reader does, to find where the objects it
// makes differ from the names written: which object the faces after each
// line join, and when a change of material starts a new one. Materials are
// known once every library is read, hence a pass after the scan.
class NameTracer {
public:
    NameTracer(const std::set<std::string>& materials_, std::vector<ObjNameChange>& changes_)
        : materials(materials_), changes(changes_)
    {
    }

    void follow(const NameLine& at)
    {
        switch (at.kind) {
        case NameLine::object:
            return object(at);
        case NameLine::group:
            return group(at);
        case NameLine::material:
            return material(at);
        case NameLine::faces:
            if (!meshExists)
                newMesh(DEFAULT_OBJECT);
            if (pendingSplit) {
                changes.push_back(*pendingSplit);
                pendingSplit.reset();
            }
            meshHasFaces = true;
            return;
        case NameLine::skipped:
            changes.push_back({ObjNameChangeKind::skipped, at.line, at.name, meshExists ? mesh : DEFAULT_OBJECT});
            return;
        }
    }

private:
    void object(const NameLine& at)
    {
        const std::string kept = at.name.substr(0, std::min(at.name.find_first_of(OBJECT_NAME_END), at.name.size()));
        if (kept != at.name)
            changes.push_back({ObjNameChangeKind::cut, at.line, at.name, kept});
        // The reader makes the name current again but keeps filling the mesh it was on.
        if (const auto earlier = objects.find(kept); earlier != objects.end()) {
            if (meshExists && mesh != kept)
                changes.push_back({ObjNameChangeKind::reused, at.line, at.name, mesh, earlier->second});
            current = kept;
            return;
        }
        createObject(kept, at.line);
    }

    // A group name is a new object every time, unless it is the group already current.
    void group(const NameLine& at)
    {
        if (at.name != activeGroup) {
            activeGroup = at.name;
            createObject(at.name, at.line);
        } else if (meshExists && mesh != at.name) {
            changes.push_back({ObjNameChangeKind::reused, at.line, at.name, mesh, objects[at.name]});
        }
    }

    void createObject(const std::string& name, int line)
    {
        objects.emplace(name, line);
        current = name;
        newMesh(name);
    }

    // A material the libraries do not define is the default one, as is no material.
    void material(const NameLine& at)
    {
        if (materialSet && at.name == materialName)
            return;
        materialSet = true;
        materialName = at.name;
        const std::string id = materials.contains(at.name) ? at.name : std::string();
        if (!meshExists) {
            newMesh(at.name);
        } else if (meshHasFaces && id != meshMaterial) {
            newMesh(at.name);
            // Reported only once the new object gets faces: an object with none is dropped.
            if (current.find("||") != std::string::npos)
                pendingSplit = ObjNameChange{ObjNameChangeKind::material, at.line, current, at.name};
        }
        meshMaterial = id;
    }

    void newMesh(const std::string& name)
    {
        meshExists = true;
        mesh = name;
        meshHasFaces = false;
        meshMaterial = materialSet && materials.contains(materialName) ? materialName : std::string();
        pendingSplit.reset();
    }

    const std::set<std::string>& materials;
    std::vector<ObjNameChange>& changes;
    std::map<std::string, int> objects; // name -> line it was first given on
    std::string current;                // the current object's name
    std::string activeGroup;
    bool materialSet = false;
    std::string materialName; // of the last "usemtl" that counted
    bool meshExists = false;
    std::string mesh; // the name the game gets for the faces that come next
    bool meshHasFaces = false;
    std::string meshMaterial; // "" for the default material
    std::optional<ObjNameChange> pendingSplit;
};
} // namespace

ObjNameOverruns findObjNameOverruns(Assimp::IOSystem& io, const std::string& objPath)
{
    ObjNameOverruns overruns;
    std::string model;
    if (!readAll(io, objPath, &model))
        return overruns;
    std::vector<std::pair<int, std::string>> libraries; // line, name
    std::vector<NameLine> nameLines;
    SyntaxScan syntax;
    forEachLine(model, [&](int number, std::string_view line) {
        const auto [keyword, rest] = splitLine(line);
        // The model reader skips a line that does not start with its keyword.
        const bool indented = !line.empty() && WHITESPACE.find(line[0]) != std::string_view::npos;
        if (!indented)
            syntax.follow(number, keyword, rest);
        if (indented && (keyword == "o" || keyword == "g") && !rest.empty())
            nameLines.push_back({NameLine::skipped, number, std::string(rest)});
        else if (!indented && (keyword == "o" || keyword == "g") && !rest.empty())
            nameLines.push_back({keyword == "o" ? NameLine::object : NameLine::group, number, std::string(rest)});
        else if (!indented && keyword == "usemtl")
            nameLines.push_back({NameLine::material, number, std::string(rest)});
        else if (!indented && keyword == "f" && (nameLines.empty() || nameLines.back().kind != NameLine::faces))
            nameLines.push_back({NameLine::faces, number, {}});
        if (keyword == "f" && overruns.faceOverLimit.empty()) {
            if (const std::size_t corners = faceCorners(rest); corners > LEVEL_FACE_VERTEX_LIMIT)
                overruns.faceOverLimit = std::filesystem::path(objPath).filename().string() + ": line "
                    + std::to_string(number) + ": a face of " + std::to_string(corners)
                    + " vertices; faces may have at most " + std::to_string(LEVEL_FACE_VERTEX_LIMIT);
        } else if (keyword == "o" || keyword == "g") {
            // The reader ends an "o" name at the first space, a "g" name at the end of its line.
            const std::string name(keyword == "g" ? rest
                                                  : rest.substr(0, std::min(rest.find_first_of(OBJECT_NAME_END), rest.size())));
            if (name.size() > LEVEL_NAME_LIMIT) {
                if (overruns.objectName.empty())
                    overruns.objectName = name;
                overruns.objectNames.push_back(name);
            }
        } else if (keyword == "mtllib" && !rest.empty()) {
            libraries.emplace_back(number, rest);
        }
    });
    if (const std::string suspect = syntax.first(); !suspect.empty())
        overruns.syntaxSuspect = std::filesystem::path(objPath).filename().string() + ": " + suspect;
    const std::filesystem::path folder = std::filesystem::path(objPath).parent_path();
    // The model reader opens the model's own name with ".mtl" in place of
    // ".obj" when a library it is told of is not there.
    const std::string fallback = objPath.substr(0, objPath.size() - 3) + "mtl";
    std::set<std::string> scanned;
    std::set<std::string> materials;
    for (const auto& [line, library] : libraries) {
        std::string path = (folder / library).string();
        std::string name = library;
        if (!io.Exists(path.c_str())) {
            ObjMissingLibrary missing{line, library, path, {}};
            path = fallback;
            name = std::filesystem::path(fallback).filename().string();
            const bool there = io.Exists(path.c_str());
            if (there)
                missing.fallback = name;
            overruns.missingLibraries.push_back(std::move(missing));
            if (!there)
                continue;
        }
        // Opened every time, scanned once: the names are the same each time.
        const bool first = scanned.insert(path).second;
        std::string text;
        if (!readAll(io, path, first ? &text : nullptr))
            break;
        if (first)
            scanMaterialLibrary(name, text, overruns, materials);
    }
    NameTracer tracer(materials, overruns.nameChanges);
    for (const NameLine& at : nameLines)
        tracer.follow(at);
    return overruns;
}

std::string nameLimitReason(std::size_t length)
{
    return "the name is " + std::to_string(length) + " bytes long; names must be at most "
        + std::to_string(LEVEL_NAME_LIMIT) + " bytes";
}

} // namespace velorun
