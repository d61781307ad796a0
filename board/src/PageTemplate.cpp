#include "PageTemplate.h"

#include <memory>
#include <string_view>
#include <vector>

namespace velorun::board {

namespace {

constexpr int MAX_PARTIAL_DEPTH = 8;

void appendEscaped(std::string& out, std::string_view text)
{
    for (const char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&#39;"; break;
        default: out += c;
        }
    }
}

// A template read once into what it says: a page repeats a section for
// each of its lines, and reading the template's text again for every one
// cost more than writing the page.
struct Node {
    enum class Kind { text, value, section, inverted, partial } kind = Kind::text;
    std::string text;               // text: the text as it stands
    std::vector<std::string> path;  // value, section: the name's parts ("." is the element itself)
    std::vector<Node> children;     // section, inverted, partial: what is inside
};

std::string_view trim(std::string_view s)
{
    const std::size_t first = s.find_first_not_of(" \t\n");
    if (first == std::string_view::npos)
        return {};
    const std::size_t last = s.find_last_not_of(" \t\n");
    return s.substr(first, last - first + 1);
}

std::vector<std::string> pathOf(std::string_view key)
{
    if (key == ".")
        return {"."};
    std::vector<std::string> parts;
    std::size_t from = 0;
    while (true) {
        const std::size_t dot = key.find('.', from);
        parts.emplace_back(key.substr(from, dot == std::string_view::npos ? std::string_view::npos : dot - from));
        if (dot == std::string_view::npos)
            return parts;
        from = dot + 1;
    }
}

class Compiler {
public:
    explicit Compiler(const TemplateSource& source_) : source(source_) {}

    std::vector<Node> compile(const std::string& name, int depth)
    {
        if (depth > MAX_PARTIAL_DEPTH)
            throw TemplateError("template " + name + ": partials nested too deep");
        const std::optional<std::string> text = source(name);
        if (!text)
            throw TemplateError("no template " + name);
        std::size_t at = 0;
        std::vector<Node> nodes;
        compilePart(name, *text, at, "", depth, nodes);
        return nodes;
    }

private:
    // Reads from `at` until the closing tag of `section` (or the end for
    // the top level), leaving `at` after it.
    void compilePart(const std::string& name, const std::string& text, std::size_t& at, std::string_view section, int depth,
                     std::vector<Node>& nodes)
    {
        const auto literal = [&](std::size_t from, std::size_t count) {
            if (count == 0)
                return;
            if (nodes.empty() || nodes.back().kind != Node::Kind::text)
                nodes.push_back(Node{});
            nodes.back().text.append(text, from, count);
        };
        while (true) {
            const std::size_t open = text.find("{{", at);
            if (open == std::string::npos) {
                if (!section.empty())
                    throw TemplateError("template " + name + ": section " + std::string(section) + " is not closed");
                literal(at, text.size() - at);
                at = text.size();
                return;
            }
            literal(at, open - at);
            const std::size_t close = text.find("}}", open + 2);
            if (close == std::string::npos)
                throw TemplateError("template " + name + ": a tag is not closed");
            const std::string_view tag = trim(std::string_view(text).substr(open + 2, close - open - 2));
            at = close + 2;
            if (tag.empty())
                throw TemplateError("template " + name + ": an empty tag");
            const char kind = tag[0];
            if (kind == '{' || kind == '&')
                throw TemplateError("template " + name + ": {{" + std::string(tag) +
                                    "}}: there are no raw values, every value is escaped");
            const std::string_view key = trim(tag.substr(1));
            if (kind == '/') {
                if (key != section)
                    throw TemplateError("template " + name + ": " + std::string(key) + " closed where " +
                                        (section.empty() ? std::string("nothing") : std::string(section)) + " is open");
                return;
            }
            Node node;
            if (kind == '>') {
                node.kind = Node::Kind::partial;
                node.children = compile(std::string(key), depth + 1);
            } else if (kind == '#' || kind == '^') {
                node.kind = kind == '#' ? Node::Kind::section : Node::Kind::inverted;
                node.path = pathOf(key);
                compilePart(name, text, at, key, depth, node.children);
            } else {
                node.kind = Node::Kind::value;
                node.path = pathOf(tag);
            }
            nodes.push_back(std::move(node));
        }
    }

    const TemplateSource& source;
};

class Renderer {
public:
    std::vector<const nlohmann::json*> stack;
    std::string out;

    void render(const std::vector<Node>& nodes)
    {
        for (const Node& node : nodes) {
            switch (node.kind) {
            case Node::Kind::text: out += node.text; break;
            case Node::Kind::value: write(lookup(node.path)); break;
            case Node::Kind::partial: render(node.children); break;
            case Node::Kind::inverted:
                if (!truthy(lookup(node.path)))
                    render(node.children);
                break;
            case Node::Kind::section: {
                const nlohmann::json* value = lookup(node.path);
                if (!truthy(value))
                    break;
                if (value->is_array()) {
                    for (const nlohmann::json& element : *value) {
                        stack.push_back(&element);
                        render(node.children);
                        stack.pop_back();
                    }
                } else if (value->is_object()) {
                    stack.push_back(value);
                    render(node.children);
                    stack.pop_back();
                } else {
                    render(node.children);
                }
                break;
            }
            }
        }
    }

private:
    static const nlohmann::json* member(const nlohmann::json& scope, const std::string& key)
    {
        if (!scope.is_object())
            return nullptr;
        const auto found = scope.find(key);
        return found == scope.end() ? nullptr : &*found;
    }

    const nlohmann::json* lookup(const std::vector<std::string>& path) const
    {
        if (path.size() == 1 && path[0] == ".")
            return stack.back();
        for (auto it = stack.rbegin(); it != stack.rend(); ++it) {
            const nlohmann::json* value = member(**it, path[0]);
            if (!value)
                continue;
            for (std::size_t i = 1; i < path.size() && value; ++i)
                value = member(*value, path[i]);
            return value;
        }
        return nullptr;
    }

    static bool truthy(const nlohmann::json* value)
    {
        if (!value || value->is_null())
            return false;
        if (value->is_boolean())
            return value->get<bool>();
        if (value->is_string())
            return !value->get_ref<const std::string&>().empty();
        if (value->is_array())
            return !value->empty();
        return true;
    }

    void write(const nlohmann::json* value)
    {
        if (!value || value->is_null())
            return;
        if (value->is_string())
            appendEscaped(out, value->get_ref<const std::string&>());
        else
            appendEscaped(out, value->dump());
    }
};

} // namespace

std::string escapeHtml(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    appendEscaped(out, text);
    return out;
}

std::string renderTemplate(const std::string& name, const nlohmann::json& data, const TemplateSource& source)
{
    const std::vector<Node> nodes = Compiler(source).compile(name, 0);
    Renderer renderer;
    renderer.stack.push_back(&data);
    renderer.render(nodes);
    return std::move(renderer.out);
}

} // namespace velorun::board
