#include "level/ObjectMetadata.h"

#include "framework/PrintableText.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <iostream>
#include <vector>

namespace velorun {

namespace {

constexpr const char* METADATA_SEPARATOR = "||";

// Iterating a JSON value yields an array's elements, an object's member
// values, a scalar once and null never; each must be a string. Without a
// problem list an element of another kind throws the library's type error
// (the game stops on it); with one it is noted there and skipped.
void collectStrings(const nlohmann::json& metadata, const char* key, std::set<std::string>& into,
                    std::vector<std::string>* problems)
{
    const auto member = metadata.find(key);
    if (member == metadata.end()) {
        return;
    }
    for (const nlohmann::json& element : *member) {
        if (problems == nullptr || element.is_string()) {
            into.insert(element.get<std::string>());
        } else {
            problems->push_back("an element of \"" + std::string(key) + "\" is " + element.dump()
                                + ", not a string (the game stops on it)");
        }
    }
}

// Each symbol becomes a "#define <symbol>" line of the shader source: anything
// but an identifier (a line break followed by GLSL, say) would reach the
// compiler as code.
bool isIdentifier(const std::string& symbol)
{
    const auto letter = [](unsigned char ch) { return std::isalpha(ch) || ch == '_'; };
    const auto letterOrDigit = [&](unsigned char ch) { return letter(ch) || std::isdigit(ch); };
    return !symbol.empty() && letter(symbol[0]) && std::all_of(symbol.begin() + 1, symbol.end(), letterOrDigit);
}

// The game writes each problem as it meets it (or hands the line to its
// caller); a check collects the descriptions alone.
void reportMetadataError(const std::string& displayName, const std::string& description,
                         std::vector<std::string>* problems, std::vector<std::string>* lines)
{
    if (problems != nullptr) {
        problems->push_back(description);
        return;
    }
    const std::string line
        = "[IMPORTANT] Error parsing object metadata (" + printableText(displayName) + "): " + printableText(description);
    if (lines != nullptr)
        lines->push_back(line);
    else
        std::cerr << line << std::endl;
}

// problems: a checker's (nothing thrown); lines: the game's own lines, taken
// by its caller instead of standard error.
ObjectMetadata readMetadata(const std::string& meshName, std::vector<std::string>* problems,
                            std::vector<std::string>* lines)
{
    ObjectMetadata result;
    const std::size_t separator = meshName.find(METADATA_SEPARATOR);
    if (separator == std::string::npos) {
        return result;
    }
    const std::string displayName = meshName.substr(0, separator);
    const std::string text = meshName.substr(separator + std::char_traits<char>::length(METADATA_SEPARATOR));

    nlohmann::json metadata;
    try {
        metadata = parseBoundedJson(text);
    } catch (const nlohmann::json::exception& error) {
        // Besides syntax errors the parser raises out_of_range for a number
        // too large for a double ("1e500"): malformed metadata all the same.
        reportMetadataError(displayName, error.what(), problems, lines);
        return result;
    }

    if (!metadata.is_object()) {
        return result;
    }
    collectStrings(metadata, "ft", result.flags, problems);
    ShaderDefines symbols;
    collectStrings(metadata, "sft", symbols, problems);
    for (const std::string& symbol : symbols) {
        if (isIdentifier(symbol)) {
            result.shaderDefines.insert(symbol);
        } else {
            // Quoted as JSON, so that a line break in it stays on this line.
            reportMetadataError(displayName,
                                "shader symbol " + nlohmann::json(symbol).dump()
                                    + " is not an identifier ([A-Za-z_][A-Za-z0-9_]*); left out",
                                problems, lines);
        }
    }
    return result;
}

} // namespace

std::string displayNameOf(const std::string& meshName)
{
    return meshName.substr(0, meshName.find(METADATA_SEPARATOR));
}

ObjectMetadata readObjectMetadata(const std::string& meshName, std::vector<std::string>* lines)
{
    return readMetadata(meshName, nullptr, lines);
}

MetadataCheck checkObjectMetadata(const std::string& meshName)
{
    MetadataCheck check;
    check.metadata = readMetadata(meshName, &check.problems, nullptr);
    return check;
}

FilterData filterDataForFlags(const ObjectFlags& flags)
{
    FilterData data;
    if (flags.contains(FLAG_DEATH)) {
        data.word0 |= CAT_DEATH;
        data.word1 |= CAT_PLAYER | CAT_VULN;
    } else {
        data.word0 |= CAT_SOLID;
    }
    if (flags.contains(FLAG_GOAL)) {
        data.word0 |= CAT_GOAL;
        data.word1 |= CAT_PLAYER;
    }
    if (flags.contains(FLAG_IS_VULN)) {
        data.word0 |= CAT_VULN;
        data.word1 |= CAT_DEATH;
    }
    return data;
}

} // namespace velorun
