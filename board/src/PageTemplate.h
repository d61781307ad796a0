#pragma once
// The board's page templates: a small subset of mustache over JSON data, in
// which every value is HTML-escaped (there is no way to write one raw).
//   {{name}} {{a.b}}         a value (strings, numbers, booleans), escaped
//   {{#name}}...{{/name}}    for each element of a list, once for an object
//                            or a true value, never for false, null, "" or []
//   {{^name}}...{{/name}}    once when the value is one of those
//   {{>file.html}}           another template, with the same data
//   {{.}}                    the element itself, in a list of values
//   ({{{name}}} and {{&name}}, mustache's raw values, are refused.)
// Names are looked up from the innermost section outwards.
#include <nlohmann/json.hpp>

#include <functional>
#include <optional>
#include <stdexcept>
#include <string>

namespace velorun::board {

class TemplateError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The template's text by name; none when there is no such template.
using TemplateSource = std::function<std::optional<std::string>(const std::string& name)>;

// Renders a template; throws TemplateError for a missing template, an
// unclosed tag or section, or partials nested too deep.
std::string renderTemplate(const std::string& name, const nlohmann::json& data, const TemplateSource& source);

// Text made safe inside HTML elements and quoted attributes.
std::string escapeHtml(const std::string& text);

} // namespace velorun::board
