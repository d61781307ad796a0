#include "framework/BoundedJson.h"

#include <nlohmann/json.hpp>

namespace velorun {

namespace {

// Raised as one of the JSON library's own errors so that it is reported like
// any other malformed text.
class BoundedJsonError : public nlohmann::json::exception {
public:
    explicit BoundedJsonError(const std::string& message) : nlohmann::json::exception(0, message.c_str()) {}
};

} // namespace

// The parser reports the number of containers already open when a new one
// starts, so the new one sits at depth + 1.
nlohmann::json parseBoundedJson(const std::string& text, const char* what)
{
    // The parser takes a NUL byte between values for the end of the text and
    // would accept "{...}\0{{{" without a word.
    if (const std::size_t nul = text.find('\0'); nul != std::string::npos)
        throw BoundedJsonError("syntax error at byte " + std::to_string(nul + 1)
                               + ": a NUL byte, which JSON text cannot hold");
    const nlohmann::json::parser_callback_t limitDepth = [what](int depth, nlohmann::json::parse_event_t event,
                                                                nlohmann::json&) {
        const bool opens = event == nlohmann::json::parse_event_t::object_start
                           || event == nlohmann::json::parse_event_t::array_start;
        if (opens && depth + 1 > MAX_JSON_DEPTH) {
            throw BoundedJsonError(std::string(what) + " nested deeper than " + std::to_string(MAX_JSON_DEPTH)
                                   + " levels");
        }
        return true;
    };
    return nlohmann::json::parse(text, limitDepth);
}

} // namespace velorun
