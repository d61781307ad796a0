// The pages' template writer: values escaped, sections, partials, and the
// faults of a template named in its message.
#include "PageTemplate.h"

#include <gtest/gtest.h>

#include <map>

namespace velorun::board {
namespace {

// Renders page.html with a map standing in for the template folder. Partials are looked up through
// the same callback, and an empty optional tells the writer that the template does not exist.
std::string render(const std::map<std::string, std::string>& files, const nlohmann::json& data)
{
    return renderTemplate("page.html", data, [&](const std::string& name) -> std::optional<std::string> {
        const auto found = files.find(name);
        if (found == files.end())
            return std::nullopt;
        return found->second;
    });
}

TEST(PageTemplateTest, EveryValueIsEscaped)
{
    const nlohmann::json data = {{"name", "<script>alert(\"x\")</script>&'"}, {"n", 3}, {"level", {{"name", "<b>"}}}};
    // The same value is used in an attribute and in text, and both must come out alike. A number
    // prints plainly, and a dotted name reaches into an object.
    EXPECT_EQ(render({{"page.html", "<p title=\"{{name}}\">{{name}} {{n}} {{level.name}}</p>"}}, data),
              "<p title=\"&lt;script&gt;alert(&quot;x&quot;)&lt;/script&gt;&amp;&#39;\">"
              "&lt;script&gt;alert(&quot;x&quot;)&lt;/script&gt;&amp;&#39; 3 &lt;b&gt;</p>");
}

TEST(PageTemplateTest, SectionsRepeatShowOrHide)
{
    // Nested braces become an object only if every element is a pair led by a string, so "times"
    // is an array of two strings and "record" an object.
    const nlohmann::json data = {{"runs", {{{"rank", 1}, {"who", "a"}}, {{"rank", 2}, {"who", "<b>"}}}},
                                 {"none", nlohmann::json::array()},
                                 {"record", {{"time", "00:01.000"}}},
                                 {"nothing", nullptr},
                                 {"title", "T"},
                                 {"times", {"1", "2"}}};
    // An array repeats its section and an object shows it once. Null, missing and empty array all
    // count as absent and show the ^ section. Names not found in the item are sought outside it,
    // as {{title}} is within runs.
    const struct {
        const char* text;
        const char* expected;
    } cases[] = {
        {"{{#runs}}[{{rank}} {{who}} {{title}}]{{/runs}}", "[1 a T][2 &lt;b&gt; T]"},
        {"{{#none}}x{{/none}}{{^none}}empty{{/none}}", "empty"},
        {"{{#record}}{{time}}{{/record}}{{^record}}-{{/record}}", "00:01.000"},
        {"{{#nothing}}x{{/nothing}}{{^nothing}}-{{/nothing}}", "-"},
        {"{{#missing}}x{{/missing}}{{^missing}}-{{/missing}}", "-"},
        {"{{#times}}<{{.}}>{{/times}}", "<1><2>"},
        {"{{#runs}}{{#record}}{{time}}{{/record}}{{/runs}}", "00:01.00000:01.000"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(render({{"page.html", c.text}}, data), c.expected) << c.text;
}

TEST(PageTemplateTest, PartialsShareTheData)
{
    EXPECT_EQ(render({{"page.html", "{{>head.html}}body"}, {"head.html", "<title>{{title}}</title>"}}, {{"title", "<x>"}}),
              "<title>&lt;x&gt;</title>body");
}

TEST(PageTemplateTest, FaultsNameTheTemplate)
{
    // A missing partial is a fault even inside a section that is not shown. A page including
    // itself ends at a depth limit instead of recursing forever.
    const struct {
        std::map<std::string, std::string> files;
        const char* message;
    } cases[] = {
        {{{"page.html", "{{>gone.html}}"}}, "no template gone.html"},
        {{{"page.html", "{{#nothing}}{{>gone.html}}{{/nothing}}"}}, "no template gone.html"},
        {{{"page.html", "{{#a}}x"}}, "template page.html: section a is not closed"},
        {{{"page.html", "x{{/a}}"}}, "template page.html: a closed where nothing is open"},
        {{{"page.html", "{{name"}}, "template page.html: a tag is not closed"},
        {{{"page.html", "{{>page.html}}"}}, "template page.html: partials nested too deep"},
        {{{"page.html", "{{{a}}}"}}, "template page.html: {{{a}}: there are no raw values, every value is escaped"},
    };
    for (const auto& c : cases) {
        try {
            render(c.files, {{"a", true}});
            // Reached only when nothing was thrown; it records the failure and lets the remaining
            // cases run.
            ADD_FAILURE() << c.message;
        } catch (const TemplateError& error) {
            EXPECT_STREQ(error.what(), c.message);
        }
    }
}

} // namespace
} // namespace velorun::board
