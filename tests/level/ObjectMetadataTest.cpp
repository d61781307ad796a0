/*
 * Checks how an object's name, a display name followed by "||" and JSON, is read into flags and
 * shader symbols, and how flags turn into collision filter words. One table of cases runs through
 * two tests: the first holds the game's reader to its result and its stderr text, the second
 * compares the checker's problem list with that text. Elements of the wrong JSON kind are tested
 * apart, because the game's reader throws on them where the checker collects them. The last test
 * maps flag sets straight to filter words and needs no names.
 */
#include "level/ObjectMetadata.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cctype>
#include <ostream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

using namespace velorun;
using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

namespace {

// One row of the table, used by both parameterised tests, so a new row has to hold for the game's
// reader and for the checker.
struct MetadataCase {
    const char* what;
    std::string meshName;
    ObjectFlags flags;
    ShaderDefines shaderDefines;
    // Expected start of the stderr text; "" means nothing may be written.
    std::string errorPrefix;
};

// Test names and failure reports show the case's description instead of a
// dump of its bytes, which would differ from build to build.
void PrintTo(const MetadataCase& c, std::ostream* os)
{
    *os << c.what;
}

// Ends at the open bracket: a row appends its display name, "): " and as much of the message as it
// wants to pin down.
const std::string PARSE_ERROR = "[IMPORTANT] Error parsing object metadata (";

// nested(2) gives "[[]]": valid JSON whose depth equals the argument, for trying both sides of the
// limit of 32 levels.
std::string nested(int depth)
{
    return std::string(depth, '[') + std::string(depth, ']');
}

class ReadObjectMetadata : public testing::TestWithParam<MetadataCase> {};

} // namespace

TEST_P(ReadObjectMetadata, GivesFlagsSymbolsAndMessage)
{
    const MetadataCase& c = GetParam();
    CaptureStderr();
    const ObjectMetadata metadata = readObjectMetadata(c.meshName);
    const std::string error = GetCapturedStderr();

    EXPECT_EQ(metadata.flags, c.flags);
    EXPECT_EQ(metadata.shaderDefines, c.shaderDefines);
    // An empty prefix has to be its own case, as every text starts with the empty string and the
    // check below would let any message pass.
    if (c.errorPrefix.empty()) {
        EXPECT_EQ(error, "");
    } else {
        // Searching backwards from position 0 can match at the start alone, so this is a
        // starts-with test.
        EXPECT_EQ(error.rfind(c.errorPrefix, 0), 0u) << error;
        // The first line break being the last character means one complete line and no second
        // message.
        EXPECT_EQ(error.find('\n'), error.size() - 1) << "one line: " << error;
    }
}

// The checker's reading is the game's, silent: each line the game writes is
// one problem, word for word after "(<display name>): ".
TEST_P(ReadObjectMetadata, CheckReadsTheSameAndCollectsTheLines)
{
    const MetadataCase& c = GetParam();
    CaptureStderr();
    readObjectMetadata(c.meshName);
    std::istringstream written(GetCapturedStderr());
    std::vector<std::string> lines;
    // Cuts the prefix up to and including "): ", so that "... (S): shader symbol ..." leaves
    // "shader symbol ...", the form the checker returns.
    for (std::string line; std::getline(written, line);)
        lines.push_back(line.substr(line.find("): ") + 3));

    // A second capture may start because the first one has been fetched; GoogleTest allows one
    // stderr capture at a time.
    CaptureStderr();
    const MetadataCheck check = checkObjectMetadata(c.meshName);
    EXPECT_EQ(GetCapturedStderr(), "");
    EXPECT_EQ(check.metadata.flags, c.flags);
    EXPECT_EQ(check.metadata.shaderDefines, c.shaderDefines);
    EXPECT_EQ(check.problems, lines);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ReadObjectMetadata,
    testing::Values(
        MetadataCase{"flags and symbols", R"(Lava_floor||{"ft":["DEATH"],"sft":["ANIM","PROC"]})", {"DEATH"},
                     {"ANIM", "PROC"}, ""},
        MetadataCase{"single string ft", R"(Lava||{"ft":"DEATH"})", {"DEATH"}, {}, ""},
        MetadataCase{"repeated flag", R"(Lava||{"ft":["DEATH","DEATH"]})", {"DEATH"}, {}, ""},
        MetadataCase{"dynamic vulnerable", R"(Crate||{"ft":["IS_DYNAMIC","IS_VULN"]})", {"IS_DYNAMIC", "IS_VULN"},
                     {}, ""},
        MetadataCase{"lower-case flag is just another name", R"(Lava||{"ft":["death"]})", {"death"}, {}, ""},
        MetadataCase{"object ft gives member values", R"(Box||{"ft":{"a":"GOAL"},"sft":null})", {"GOAL"}, {}, ""},
        MetadataCase{"other members are ignored", R"(Step||{"wp":[3],"route":[[0,0,0]]})", {}, {}, ""},
        MetadataCase{"array of numbers", "Numbers||[1,2,3]", {}, {}, ""},
        MetadataCase{"surrounding white space", "Goal|| {\"ft\":[\"GOAL\"]}\n", {"GOAL"}, {}, ""},
        MetadataCase{"no separator is never parsed", R"(Plain{"ft":[)", {}, {}, ""},
        MetadataCase{"key without quotes", R"(Lava floor||{ft:["DEATH"]})", {}, {}, PARSE_ERROR + "Lava floor): "},
        MetadataCase{"two separators", R"(A||{"ft":["DEATH"]}||{"ft":["GOAL"]})", {}, {}, PARSE_ERROR + "A): "},
        MetadataCase{"separator inside a string", R"(A||{"ft":["||"]})", {"||"}, {}, ""},
        MetadataCase{"nothing after the separator", "Empty||", {}, {}, PARSE_ERROR + "Empty): "},
        MetadataCase{"comment", R"(C||{"ft":["GOAL"]} // goal)", {}, {}, PARSE_ERROR + "C): "},
        MetadataCase{"number too large for a double", R"(Big||{"wp":1e500})", {}, {}, PARSE_ERROR + "Big): "},
        MetadataCase{"nested 32 deep", "Deep||" + nested(32), {}, {}, ""},
        MetadataCase{"identifier symbols", R"(S||{"sft":["_a","B_2","x"]})", {}, {"_a", "B_2", "x"}, ""},
        MetadataCase{"symbol carrying GLSL is left out", R"(Lava||{"ft":["DEATH"],"sft":["ANIM\n#error x","PROC"]})",
                     {"DEATH"}, {"PROC"},
                     PARSE_ERROR + R"(Lava): shader symbol "ANIM\n#error x" is not an identifier )"
                         + "([A-Za-z_][A-Za-z0-9_]*); left out\n"},
        MetadataCase{"symbol starting with a digit", R"(S||{"sft":["2D"]})", {}, {},
                     PARSE_ERROR + "S): shader symbol \"2D\" is not"},
        MetadataCase{"empty symbol", R"(S||{"sft":[""]})", {}, {}, PARSE_ERROR + "S): shader symbol \"\" is not"},
        MetadataCase{"symbol with a space", R"(S||{"sft":"A B"})", {}, {},
                     PARSE_ERROR + "S): shader symbol \"A B\" is not"},
        MetadataCase{"symbol with a value", R"(S||{"sft":["A=1"]})", {}, {},
                     PARSE_ERROR + "S): shader symbol \"A=1\" is not"},
        MetadataCase{"nested 33 deep", "Deep||" + nested(33), {}, {},
                     PARSE_ERROR + "Deep): metadata nested deeper than 32 levels\n"}),
    [](const testing::TestParamInfo<MetadataCase>& info) {
        // Test names may hold only letters, digits and underscores, so "single string ft" becomes
        // "single_string_ft". Descriptions that differ in punctuation alone would become the same
        // name, which GoogleTest refuses.
        std::string name = info.param.what;
        for (char& ch : name) {
            // isalnum is undefined for negative values, which a plain char can hold; the cast
            // keeps it in range.
            if (!std::isalnum(static_cast<unsigned char>(ch))) {
                ch = '_';
            }
        }
        return name;
    });

TEST(ReadObjectMetadataErrors, ParseErrorNamesTheParserDescription)
{
    CaptureStderr();
    readObjectMetadata(R"(Lava floor||{ft:["DEATH"]})");
    const std::string error = GetCapturedStderr();
    EXPECT_NE(error.find("parse error"), std::string::npos) << error;
}

// These inputs are valid JSON, so nothing is reported as a parse error: the exception leaves
// readObjectMetadata and the caller has to deal with it.
TEST(ReadObjectMetadataErrors, ElementOfWrongKindThrowsTypeError)
{
    const std::pair<const char*, const char*> cases[] = {
        {R"(Lava||{"ft":["DEATH",5]})", "type must be string, but is number"},
        {R"(Lava||{"ft":5})", "type must be string, but is number"},
        {R"(Lava||{"ft":[null]})", "type must be string, but is null"},
        {R"(Lava||{"sft":[["ANIM"]]})", "type must be string, but is array"},
    };
    for (const auto& [name, text] : cases) {
        SCOPED_TRACE(name);
        try {
            readObjectMetadata(name);
            ADD_FAILURE() << "no type error";
        } catch (const nlohmann::json::type_error& error) {
            EXPECT_NE(std::string(error.what()).find(text), std::string::npos) << error.what();
        }
    }
}

// Where the game stops on an element that is not a string, the check notes
// it and reads on.
TEST(ReadObjectMetadataErrors, CheckNotesElementsOfWrongKindAndReadsOn)
{
    // Good elements stand before and after the bad ones: "DEATH" comes ahead of 5 and "PROC"
    // behind ["ANIM"], so giving up at the first fault would lose "PROC".
    const MetadataCheck check = checkObjectMetadata(R"(Lava||{"ft":["DEATH",5,null],"sft":[["ANIM"],"PROC"]})");
    EXPECT_EQ(check.metadata.flags, ObjectFlags{"DEATH"});
    EXPECT_EQ(check.metadata.shaderDefines, ShaderDefines{"PROC"});
    const std::vector<std::string> expected{
        R"(an element of "ft" is 5, not a string (the game stops on it))",
        R"(an element of "ft" is null, not a string (the game stops on it))",
        R"(an element of "sft" is ["ANIM"], not a string (the game stops on it))",
    };
    EXPECT_EQ(check.problems, expected);
}

TEST(FilterDataForFlags, FollowsTheCategoryTable)
{
    struct Case {
        ObjectFlags flags;
        FilterData expected;
    };
    // The rows add up bit by bit: "GOAL" puts 0x08 on top of the plain 0x02 and "IS_VULN" puts
    // 0x20, so both together give 0x2A, and their second words 0x01 and 0x04 give 0x05. "DEATH"
    // replaces 0x02 by 0x04 instead of adding to it, and "IS_DYNAMIC" changes neither word.
    const Case cases[] = {
        {{}, {0x02, 0x00, 0, 0}},
        {{"DEATH"}, {0x04, 0x21, 0, 0}},
        {{"GOAL"}, {0x0A, 0x01, 0, 0}},
        {{"IS_VULN"}, {0x22, 0x04, 0, 0}},
        {{"GOAL", "IS_VULN"}, {0x2A, 0x05, 0, 0}},
        {{"IS_DYNAMIC", "IS_VULN"}, {0x22, 0x04, 0, 0}},
        {{"IS_DYNAMIC", "DEATH"}, {0x04, 0x21, 0, 0}},
        {{"NO_COLL", "death"}, {0x02, 0x00, 0, 0}},
    };
    for (const Case& c : cases) {
        const FilterData got = filterDataForFlags(c.flags);
        EXPECT_EQ(got, c.expected) << "flags: " << nlohmann::json(c.flags).dump() << " got " << got.word0 << ", "
                                   << got.word1;
    }
}
