#include "PageTemplate.h"

#include <vector>

namespace velorun::board {

namespace {

constexpr int MAX_PARTIAL_DEPTH = 8;

class Renderer {
public:
    explicit Renderer(const TemplateSource& source_) : source(source_) {}

    void render(const std::string& name, int depth)
    {
        if (depth > MAX_PARTIAL_DEPTH)
            throw TemplateError("template " + name + ": partials nested too deep");
        const std::optional<std::string> text = source(name);
        if (!text)
            throw TemplateError("no template " + name);
        std::size_t at = 0;
        renderPart(name, *text, at, "", depth);
    }

    std::vector<const nlohmann::json*> stack;
    std::string out;

private:
    const nlohmann::json* lookup(const std::string& key) const
    {
        if (key == ".")
            return stack.back();
        const std::size_t dot = key.find('.');
        const std::string head = key.substr(0, dot);
        for (auto it = stack.rbegin(); it != stack.rend(); ++it) {
            const nlohmann::json& scope = **it;
            if (!scope.is_object() || !scope.contains(head))
                continue;
            const nlohmann::json* value = &scope.at(head);
            std::size_t from = dot;
            while (from != std::string::npos) {
                const std::size_t next = key.find('.', from + 1);
                const std::string part = key.substr(from + 1, next == std::string::npos ? std::string::npos : next - from - 1);
                if (!value->is_object() || !value->contains(part))
                    return nullptr;
                value = &value->at(part);
                from = next;
            }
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
            return !value->get<std::string>().empty();
        if (value->is_array())
            return !value->empty();
        return true;
    }

    static std::string text(const nlohmann::json* value)
    {
        if (!value || value->is_null())
            return {};
        if (value->is_string())
            return value->get<std::string>();
        return value->dump();
    }

    // Renders from `at` until the closing tag of `section` (or the end for
    // the top level), leaving `at` after it.
    void renderPart(const std::string& name, const std::string& text_, std::size_t& at, const std::string& section, int depth)
    {
        while (true) {
            const std::size_t open = text_.find("{{", at);
            if (open == std::string::npos) {
                if (!section.empty())
                    throw TemplateError("template " + name + ": section " + section + " is not closed");
                out.append(text_, at, std::string::npos);
                at = text_.size();
                return;
            }
            out.append(text_, at, open - at);
            const std::size_t close = text_.find("}}", open + 2);
            if (close == std::string::npos)
                throw TemplateError("template " + name + ": a tag is not closed");
            const std::string tag = trim(text_.substr(open + 2, close - open - 2));
            at = close + 2;
            if (tag.empty())
                throw TemplateError("template " + name + ": an empty tag");
            const char kind = tag[0];
            if (kind == '{' || kind == '&')
                throw TemplateError("template " + name + ": {{" + tag + "}}: there are no raw values, every value is escaped");
            const std::string key = trim(tag.substr(1));
            if (kind == '/') {
                if (key != section)
                    throw TemplateError("template " + name + ": " + key + " closed where " +
                                        (section.empty() ? std::string("nothing") : section) + " is open");
                return;
            }
            if (kind == '>') {
                render(key, depth + 1);
            } else if (kind == '#' || kind == '^') {
                const nlohmann::json* value = lookup(key);
                const std::size_t body = at;
                const std::size_t end = skipTo(name, text_, body, key, depth);
                const bool invert = kind == '^';
                if (invert != truthy(value)) {
                    if (!invert && value->is_array()) {
                        for (const nlohmann::json& element : *value) {
                            std::size_t pos = body;
                            stack.push_back(&element);
                            renderPart(name, text_, pos, key, depth);
                            stack.pop_back();
                        }
                    } else {
                        std::size_t pos = body;
                        const bool scoped = !invert && value->is_object();
                        if (scoped)
                            stack.push_back(value);
                        renderPart(name, text_, pos, key, depth);
                        if (scoped)
                            stack.pop_back();
                    }
                }
                at = end;
            } else {
                out += escapeHtml(text(lookup(tag)));
            }
        }
    }

    // Where the section that starts at body ends: walked through with
    // nothing to show, its output dropped.
    std::size_t skipTo(const std::string& name, const std::string& text_, std::size_t body, const std::string& key, int depth)
    {
        const std::size_t mark = out.size();
        std::size_t end = body;
        static const nlohmann::json nothing = nlohmann::json::object();
        stack.push_back(&nothing);
        renderPart(name, text_, end, key, depth);
        stack.pop_back();
        out.resize(mark);
        return end;
    }

    static std::string trim(const std::string& s)
    {
        const std::size_t first = s.find_first_not_of(" \t\n");
        if (first == std::string::npos)
            return {};
        const std::size_t last = s.find_last_not_of(" \t\n");
        return s.substr(first, last - first + 1);
    }

    const TemplateSource& source;
};

} // namespace

std::string escapeHtml(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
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
    return out;
}

std::string renderTemplate(const std::string& name, const nlohmann::json& data, const TemplateSource& source)
{
    Renderer renderer(source);
    renderer.stack.push_back(&data);
    renderer.render(name, 0);
    return std::move(renderer.out);
}

} // namespace velorun::board
