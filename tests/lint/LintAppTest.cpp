// velorun-lint's command line and output on fixture levels: --json and
// --textures hold the entries the lines show, a line drives no terminal, and
// files that cannot be read at all exit 2. The checks themselves are
// tests/level's.
#include "LintApp.h"
#include "level/LevelLint.h"

#include "LevelLintTestSupport.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

using namespace velorun;
using namespace velorun::test;

namespace {

namespace fs = std::filesystem;

// The exit code starts at -1, so a result that was never filled in does not look like a clean run.
// The text of out is kept whole for the JSON parser and also split into lines for comparing text
// output.
struct Result {
    int exitCode = -1;
    std::vector<std::string> lines; // of out
    std::string out;
    std::string err;
};

// Calls runLint in this process with string streams in place of the two standard streams. The
// level is the first argument after the program name and the options follow it.
Result lint(const std::string& level, std::vector<std::string> options = {})
{
    // These are borrowed pointers into level and options, which both outlive the runLint call. No
    // null pointer closes the list, so the count passed along is what marks its end.
    std::vector<const char*> argv{"velorun-lint", level.c_str()};
    for (const std::string& option : options)
        argv.push_back(option.c_str());
    std::ostringstream out;
    std::ostringstream err;
    Result result;
    result.exitCode = runLint(static_cast<int>(argv.size()), argv.data(), out, err);
    result.out = out.str();
    result.err = err.str();
    std::istringstream lines(result.out);
    // getline drops the newline and yields nothing for empty output, so lines can be empty and
    // callers check before indexing or calling back().
    for (std::string line; std::getline(lines, line);)
        result.lines.push_back(line);
    return result;
}

using LintApp = LintFixture;

} // namespace

// The last line counts what the lines before it show; warnings alone exit 0.
TEST_F(LintApp, SummaryAndExitCodeFollowTheCounts)
{
    struct Case {
        const char* name;
        std::string obj;
        std::string summary; // after "FILE: "
        int exitCode;
    };
    // Returns the writer rather than its text, so the two_warnings case can append a third object
    // before calling str().
    const auto noRoute = [] {
        ObjWriter obj;
        obj.raw("mtllib fixture.mtl")
            .object("Start", square(0, 0, 5), SQUARE_FACES)
            .object(R"(Goal||{"ft":["GOAL"]})", square(0, 30, 2), SQUARE_FACES);
        return obj;
    };
    // The rows cover the wording as well as the exit code: the separate sentence for no problems,
    // and the singular and plural of both counts. Each square is two triangles, so three objects
    // make 6.
    const Case cases[] = {
        {"clean", cleanLevel().str(), "no problems in 2 objects (4 triangles)", LINT_EXIT_CLEAN},
        {"one_warning", noRoute().str(), "0 errors, 1 warning in 2 objects (4 triangles)", LINT_EXIT_CLEAN},
        {"two_warnings",
         noRoute().object(R"(Near||{"ft":["CHECKPOINT"]})", square(0, 1, 0.5f, 1.5f), SQUARE_FACES).str(),
         "0 errors, 2 warnings in 3 objects (6 triangles)", LINT_EXIT_CLEAN},
        {"one_error", cleanLevel("", "{}").str(), "1 error, 0 warnings in 2 objects (4 triangles)", LINT_EXIT_PROBLEMS},
    };
    // The noRoute levels name this library in their mtllib line, so it has to be on disk before
    // the first lint. One copy serves them because the levels share its folder.
    write("assets/models/fixture.mtl", PLAIN);
    for (const Case& c : cases) {
        const std::string level = write(std::string("assets/models/") + c.name + ".obj", c.obj);
        const Result result = lint(level);
        ASSERT_FALSE(result.lines.empty()) << c.name;
        EXPECT_EQ(result.lines.back(), level + ": " + c.summary) << c.name;
        EXPECT_EQ(result.exitCode, c.exitCode) << c.name;
        EXPECT_EQ(result.err, "") << c.name;
    }
}

// --json holds the entries the lines show, for CI tools; --textures adds
// which file each texture name resolved to, Windows-style names included.
TEST_F(LintApp, JsonAndTextureNotesHoldTheSameEntries)
{
    // Four objects come out of this: Start and Goal from cleanLevel, then Windows and Odd. "Death"
    // is in mixed case and so does not match the flag DEATH, which gives the level its one error.
    const std::string level = write("assets/models/notes.obj",
                                    cleanLevel()
                                        .object("Windows", square(100, 0, 1), SQUARE_FACES, "windows")
                                        .object(R"(Odd||{"ft":["Death"]})", square(100, 10, 1), SQUARE_FACES)
                                        .str());
    write("assets/models/fixture.mtl", PLAIN + "newmtl windows\nmap_Kd .\\sub\\ok.png\n");
    fs::create_directories(folder.path / "assets/textures/sub");
    // The 12 bytes are 2 * 2 * 3, matching the arguments before them.
    test::writePng((folder.path / "assets/textures/sub/ok.png").string(), 2, 2, 3, std::vector<std::uint8_t>(12, 9));

    const Result text = lint(level, {"--textures"});
    const std::string plain = ": note: texture \"plain.png\" is assets/textures/plain.png";
    // The order is part of the check: objects as they stand in the level, the error of Odd before
    // its note, and the summary last. Backslashes in a texture name are printed doubled.
    const std::vector<std::string> expected{
        level + ": Start" + plain,
        level + ": Goal" + plain,
        level + ": Windows: note: texture \".\\\\sub\\\\ok.png\" is assets/textures/sub/ok.png",
        level + ": Odd: metadata: unknown flag \"Death\" (known: DEATH, GOAL, IS_VULN, IS_DYNAMIC, NO_COLL, CHECKPOINT)",
        level + ": Odd" + plain,
        level + ": 1 error, 0 warnings in 4 objects (8 triangles)",
    };
    EXPECT_EQ(text.lines, expected);
    EXPECT_EQ(text.exitCode, LINT_EXIT_PROBLEMS);

    const Result json = lint(level, {"--json", "--textures"});
    EXPECT_EQ(json.exitCode, LINT_EXIT_PROBLEMS);
    const nlohmann::json entries = nlohmann::json::parse(json.out);
    ASSERT_TRUE(entries.is_array());
    // The summary line has no JSON entry, so six lines leave five entries. This has to stop the
    // test on a mismatch, because the loop below indexes kinds and expected by the same i.
    ASSERT_EQ(entries.size(), expected.size() - 1);
    const std::pair<std::string, std::string> kinds[] = {
        {"Start", "note"}, {"Goal", "note"}, {"Windows", "note"}, {"Odd", "error"}, {"Odd", "note"}};
    for (std::size_t i = 0; i < entries.size(); ++i) {
        EXPECT_EQ(entries[i]["file"], level);
        EXPECT_EQ(entries[i]["object"], kinds[i].first);
        EXPECT_EQ(entries[i]["severity"], kinds[i].second);
        // Text lines mark a note with a word but an error with none, while JSON carries the
        // severity in its own field. Entry 3 is therefore rebuilt as level, ": Odd: " and the
        // message, and entry 0 gets "note: " before its message.
        const std::string prefix = kinds[i].second == "note" ? "note: " : "";
        EXPECT_EQ(level + ": " + kinds[i].first + ": " + prefix + entries[i]["message"].get<std::string>(), expected[i]);
    }
    // Without --textures the notes stay out of both forms.
    EXPECT_EQ(nlohmann::json::parse(lint(level, {"--json"}).out).size(), 1u);
    // What remains is the error of Odd and the summary.
    EXPECT_EQ(lint(level).lines.size(), 2u);
}

// A line of text output is one line and drives no terminal, whatever bytes
// the level's names and its file's own name hold, the summary line's too;
// --json escapes the same bytes its own way.
TEST_F(LintApp, ControlBytesInNamesAreEscapedInTextLines)
{
    // The file name and the first object carry terminal sequences that set the window title and
    // clear the screen. The second object has U+009B as the two bytes c2 9b, then DEL, 01 and a
    // lone ff, which is not valid UTF-8. The flag's BEL is written as a JSON escape, so it becomes
    // a raw byte only once the metadata is parsed.
    const std::string level = write("assets/models/\x1b]0;x\a\x1b[2J.obj",
                                    cleanLevel()
                                        .object("Red\x1b]0;x\a\x1b[2J||{\"ft\":[\"death\\u0007\"]}", square(100, 0, 1), SQUARE_FACES)
                                        .object("C1\xc2\x9b\x7f\x01\xff||{\"ft\":[\"X\"]}", square(100, 10, 1), SQUARE_FACES)
                                        .str());
    const std::string shown = (folder.path / "assets/models/").string() + "\\u001b]0;x\\u0007\\u001b[2J.obj";
    write("assets/models/fixture.mtl", PLAIN);
    const Result text = lint(level);
    // One error for each of the two added objects, plus the summary. A raw line break let through
    // from a name would raise the count.
    ASSERT_EQ(text.lines.size(), 3u) << text.out;
    EXPECT_EQ(text.lines[0], shown + ": Red\\u001b]0;x\\u0007\\u001b[2J: metadata: unknown flag \"death\\u0007\" (known: "
                                     "DEATH, GOAL, IS_VULN, IS_DYNAMIC, NO_COLL, CHECKPOINT)");
    EXPECT_EQ(text.lines[1], shown + ": C1\\u009b\\u007f\\u0001\\xff: metadata: unknown flag \"X\" (known: DEATH, GOAL, "
                                     "IS_VULN, IS_DYNAMIC, NO_COLL, CHECKPOINT)");
    EXPECT_EQ(text.lines[2], shown + ": 2 errors, 0 warnings in 4 objects (8 triangles)");
    const std::string printed = text.out + text.err;
    // Where char is signed, bytes from 0x80 up are negative and would pass as below 0x20; the test
    // for c >= 0 keeps them out. Newline is allowed because it ends each line.
    EXPECT_TRUE(std::none_of(printed.begin(), printed.end(),
                             [](char c) { return (c >= 0 && c < 0x20 && c != '\n') || c == 0x7f; }));
    const nlohmann::json entries = nlohmann::json::parse(lint(level, {"--json"}).out);
    ASSERT_EQ(entries.size(), 2u);
    // Parsing undoes JSON's own escaping, so the raw bytes come back here, unlike in the text
    // lines.
    EXPECT_EQ(entries[0]["object"], "Red\x1b]0;x\a\x1b[2J");
    EXPECT_EQ(entries[0]["file"], level);
}

TEST_F(LintApp, FilesThatCannotBeReadAtAllExit2)
{
    std::string bigFace = "v 0 0 0\nv 1 0 0\nv 0 1 0\nf";
    for (int i = 0; i < 257; ++i)
        bigFace += " " + std::to_string(i % 3 + 1);
    bigFace += "\n";
    // An empty text means no file is written for that case: the path stays absent, or a pipe or
    // folder is made there before the loop.
    const std::pair<const char*, std::string> cases[] = {
        {"missing", ""},
        {"index_beyond_vertices.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 9\n"},
        {"map_before_newmtl.obj", "mtllib early.mtl\no A\nv 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n"},
        {"pipe_library.obj", "mtllib sub/pipe.mtl\no A\nv 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n"},
        {"big_face.obj", bigFace},
        {"pipe_level.obj", ""},
        {"folder.obj", ""},
    };
    // The map_Kd line comes before any newmtl, so there is no material for it to belong to.
    write("assets/models/early.mtl", "map_Kd crate.png\nnewmtl late\n");
    // A reader that waited on the named pipe would hang for ever: the test
    // process ends in 30 s instead (SIGALRM), a failure.
    ::alarm(30);
    // mkfifo does not create parent folders, so this has to come first; it also makes
    // assets/models for the second pipe.
    fs::create_directories(folder.path / "assets/models/sub");
    ASSERT_EQ(::mkfifo((folder.path / "assets/models/sub/pipe.mtl").c_str(), 0600), 0);
    ASSERT_EQ(::mkfifo((folder.path / "assets/models/pipe_level.obj").c_str(), 0600), 0);
    fs::create_directories(folder.path / "assets/models/folder.obj");
    for (const auto& [name, obj] : cases) {
        const std::string level = (folder.path / "assets/models" / name).string();
        if (!obj.empty())
            write(std::string("assets/models/") + name, obj);
        const Result result = lint(level);
        EXPECT_EQ(result.exitCode, LINT_EXIT_UNREADABLE) << name;
        EXPECT_EQ(result.out, "") << name;
        // rfind with position 0 can match only at the start, so this is a prefix test.
        EXPECT_EQ(result.err.rfind(level + ": (level): ", 0), 0u) << result.err;
        EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
        // With --json the same entry is the array on standard output.
        const Result json = lint(level, {"--json"});
        EXPECT_EQ(json.exitCode, LINT_EXIT_UNREADABLE) << name;
        const nlohmann::json entries = nlohmann::json::parse(json.out);
        ASSERT_EQ(entries.size(), 1u) << json.out;
        EXPECT_EQ(entries[0]["file"], level);
        EXPECT_EQ(entries[0]["object"], LINT_LEVEL_OBJECT);
        EXPECT_EQ(entries[0]["severity"], "error");
        // Rebuilds the whole error line from the JSON entry, newline included, so both forms must
        // carry the same message.
        EXPECT_EQ(level + ": (level): " + entries[0]["message"].get<std::string>() + "\n", result.err);
    }
    // The entry is filed under the level, though the message names the library that failed.
    EXPECT_EQ(lint((folder.path / "assets/models/pipe_library.obj").string()).err,
              (folder.path / "assets/models/pipe_library.obj").string() + ": (level): the game cannot import it: "
                  + "ERROR::FILE::" + (folder.path / "assets/models/sub/pipe.mtl").string()
                  + ": it is a named pipe, not a regular file\n");
    // The model reader's error names no line: the scan names it.
    EXPECT_EQ(lint((folder.path / "assets/models/index_beyond_vertices.obj").string()).err,
              (folder.path / "assets/models/index_beyond_vertices.obj").string() + ": (level): the game cannot import it: "
                  + "ERROR::ASSIMP::index_beyond_vertices.obj: line 4: vertex index 9 is beyond the file's 3 "
                  + "vertices (OBJ: vertex index out of range)\n");
    EXPECT_EQ(lint((folder.path / "assets/models/big_face.obj").string()).err,
              (folder.path / "assets/models/big_face.obj").string() + ": (level): the game cannot import it: "
                  + "ERROR::FACE::big_face.obj: line 4: a face of 257 vertices; faces may have at most 256\n");
    // The level itself is refused before anything is read, in velorun-sim's words.
    const std::pair<const char*, const char*> notFiles[] = {{"pipe_level.obj", "a named pipe"}, {"folder.obj", "a folder"}};
    for (const auto& [name, kind] : notFiles) {
        const std::string level = (folder.path / "assets/models" / name).string();
        EXPECT_EQ(lint(level).err,
                  level + ": (level): cannot read the level file: it is " + kind + ", not a regular file\n");
    }
    ::alarm(0);
    // An empty path is still passed as an argument, so the count is 2 and runLint receives "" as
    // the level.
    const Result noLevel = lint("");
    EXPECT_EQ(noLevel.exitCode, LINT_EXIT_UNREADABLE);
}
