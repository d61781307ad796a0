// velorun-lint on fixture levels written into a temporary asset tree: one
// object per problem gives exactly its line, level-wide faults each give
// theirs, --json holds the same entries, and files that cannot be read at all
// exit 2.
#include "LevelLint.h"
#include "LintApp.h"

#include "RenderTestSupport.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

using namespace velorun;

namespace {

namespace fs = std::filesystem;

// What one in-process run leaves behind. exitCode starts at -1 so that a value never set by
// runLint stands out, and lines is out split at its newlines, while err is kept whole because the
// tests compare it with its line end included.
struct Result {
    int exitCode = -1;
    std::vector<std::string> lines; // of out
    std::string out;
    std::string err;
};

// Runs the linter the way a command line would, but inside the test process: the level comes first
// and the options follow it. The streams are string streams, so nothing reaches the terminal and
// both outputs can be compared byte for byte.
Result lint(const std::string& level, std::vector<std::string> options = {})
{
    // These pointers borrow from level and options, which both live until lint() returns, so they
    // stay valid for the whole call. The first entry stands for the program name, as in main.
    std::vector<const char*> argv{"velorun-lint", level.c_str()};
    for (const std::string& option : options)
        argv.push_back(option.c_str());
    std::ostringstream out;
    std::ostringstream err;
    Result result;
    // The count is the vector's size and no null pointer follows the last entry, unlike the argv
    // given to main, so the callee must go by the count.
    result.exitCode = runLint(static_cast<int>(argv.size()), argv.data(), out, err);
    result.out = out.str();
    result.err = err.str();
    std::istringstream lines(result.out);
    // getline drops the newline and also delivers a last line that has none. Empty output gives an
    // empty vector, so tests that index lines check its size first.
    for (std::string line; std::getline(lines, line);)
        result.lines.push_back(line);
    return result;
}

// An OBJ written object by object; faces index the object's own vertices.
class ObjWriter {
public:
    // Every object names its material: Assimp gives one that names none the
    // last material of the library.
    ObjWriter& object(const std::string& name, const std::vector<glm::vec3>& vertices,
                      const std::vector<std::string>& faces, const std::string& material = "plain")
    {
        // The material is named before the "o" line so that the change falls between two objects.
        // Written after some faces of an object it would split that object in two, the case that
        // material_inside_an_object sets up by hand.
        text << "usemtl " << material << "\n";
        text << "o " << name << "\n";
        // The stream's default of six significant digits is enough for the coordinates used here,
        // up to 500000. The one value no float can hold, 1e39, therefore goes in as text through
        // raw().
        for (const glm::vec3& v : vertices)
            text << "v " << v.x << " " << v.y << " " << v.z << "\n";
        // OBJ indices start at 1 and run through the whole file, so the object's own numbers are
        // shifted by the vertices written before it. After the four vertices of a first square, "f
        // 1 2 3" comes out as corners 5, 6 and 7. The first two characters, a one-letter keyword
        // and a space, are copied unchanged, which lets "l 1 2" and "p 1" through the same code.
        // Corners must be plain integers: reading stops at anything else, such as a slash.
        for (const std::string& face : faces) {
            std::istringstream corners(face.substr(2));
            text << face.substr(0, 2);
            for (int corner; corners >> corner;)
                text << " " << corner + base;
            text << "\n";
        }
        // Advanced after the faces are written. Done earlier, the object's faces would be shifted
        // past its own vertices.
        base += static_cast<int>(vertices.size());
        return *this;
    }
    // An object written as text, with the vertices it adds.
    ObjWriter& raw(const std::string& lines, int vertexCount = 0)
    {
        // The text is written as it stands, so its indices are not shifted. Either it uses
        // negative ones, which count back from the latest vertex, or it must come before any other
        // vertices.
        text << lines << "\n";
        // vertexCount has to equal the number of "v" lines in the text whenever object() is called
        // afterwards, or the later faces point at the wrong vertices. It may stay 0 when nothing
        // follows, as with the big field of the triangle budget case.
        base += vertexCount;
        return *this;
    }
    std::string str() const { return text.str(); }

private:
    std::ostringstream text;
    // Vertices written so far, which is also what object() adds to a local index to get the index
    // in the file.
    int base = 0;
};

// A flat square of side 2*half at height y (its top face, +y down), centred at (x, z).
std::vector<glm::vec3> square(float x, float z, float half, float y = 1.0f)
{
    // The corners go round the square, starting at the smallest x and z. With SQUARE_FACES the
    // cross product of the first two edges points to -y, which is up here, so the top is the
    // front. square(0, 30, 2) covers x -2 to 2 and z 28 to 32.
    return {{x - half, y, z - half}, {x + half, y, z - half}, {x + half, y, z + half}, {x - half, y, z + half}};
}
// Two triangles that share the diagonal from corner 1 to corner 3, hence the two triangles that a
// square adds to each summary count.
const std::vector<std::string> SQUARE_FACES{"f 1 2 3", "f 1 3 4"};

// A closed box around (x, 0, z).
std::vector<glm::vec3> box(float x, float z)
{
    std::vector<glm::vec3> corners;
    // The three bits of i choose the far side in x, y and z, and the OBJ index is i + 1. For
    // box(160, 0), i = 5 is binary 101 and gives (161, 0, 1), which the faces call corner 6.
    // BOX_FACES depends on this order.
    for (int i = 0; i < 8; ++i)
        corners.emplace_back(x + float(i & 1), float((i >> 1) & 1), z + float((i >> 2) & 1));
    return corners;
}
// Two triangles for each of the six sides: the first pair uses corners 1 to 4, the side at the
// smaller z. Together they enclose a volume, which is what sets Crate apart from the flat
// FlatCrate when a dynamic object is cooked.
const std::vector<std::string> BOX_FACES{"f 1 2 4", "f 1 4 3", "f 5 7 8", "f 5 8 6", "f 1 5 6", "f 1 6 2",
                                         "f 3 4 8", "f 3 8 7", "f 1 3 7", "f 1 7 5", "f 2 6 8", "f 2 8 4"};

// Two points four units apart along z at y 0.1, so 0.9 above a floor at the default height of 1.
// The text has no spaces because it becomes part of an "o" name, which the model reader cuts at
// white space.
const std::string ROUTE = R"({"route":[[0,0.1,0],[0,0.1,4]]})";

// What every fixture level needs to be clean: ground under the spawn with
// the route on it, and a goal.
ObjWriter cleanLevel(const std::string& floorFlags = "", const std::string& goalFlags = R"({"ft":["GOAL"]})",
                     float floorX = 0.0f)
{
    // The writer is returned rather than its text, so a test can chain its own objects after the
    // two clean ones. floorFlags is a bare JSON member without braces, whereas goalFlags is a
    // complete JSON object. Moving floorX takes the ground away but leaves the route at x 0: with
    // 20 the floor covers x 15 to 25 and nothing is under the spawn.
    ObjWriter obj;
    obj.raw("mtllib fixture.mtl");
    std::string floorMetadata = ROUTE;
    // The flags go in right behind the opening brace, with a comma before the route.
    // "ft":["DEATH"] turns the metadata into {"ft":["DEATH"],"route":[[0,0.1,0],[0,0.1,4]]}. For
    // empty flags the comma must stay out too, or the JSON would not parse.
    if (!floorFlags.empty())
        floorMetadata.insert(1, floorFlags + ",");
    obj.object("Start||" + floorMetadata, square(floorX, 0.0f, 5.0f), SQUARE_FACES);
    obj.object("Goal||" + goalFlags, square(0.0f, 30.0f, 2.0f), SQUARE_FACES);
    return obj;
}

// The fixtures' material: textured, so that only the case at hand is reported.
const std::string PLAIN = "newmtl plain\nKa 0.5 0.5 0.5\nmap_Kd plain.png\n";

// GoogleTest constructs a new fixture for each test, so every test has its own folder member and
// can write the same fixture.mtl with other contents. SetUp supplies the one texture that the
// material in PLAIN names; the material library is left to the tests.
class LevelLint : public testing::Test {
protected:
    void SetUp() override
    {
        fs::create_directories(folder.path / "assets/textures");
        // Two by two pixels of three channels need 12 bytes; the byte count always has to be width
        // times height times channels.
        test::writePng((folder.path / "assets/textures/plain.png").string(), 2, 2, 3, std::vector<std::uint8_t>(12, 90));
    }

    // Writes a file below the temporary folder and returns its full path, which lint() takes as
    // its argument and which then begins every expected line. An existing file of that name is
    // replaced.
    std::string write(const std::string& relativePath, const std::string& text) const
    {
        const fs::path path = folder.path / relativePath;
        fs::create_directories(path.parent_path());
        // Binary mode keeps the bytes as given, which the byte-order marks and the Latin-1 name
        // rely on. The unnamed stream is closed at the end of this statement, so the file is
        // complete before anyone reads it.
        std::ofstream(path, std::ios::binary) << text;
        return path.string();
    }

    // Writes the case's model as assets/models/<name>.obj and lints it:
    // lines, each after "FILE: ", and the exit code when one is given.
    void expectLint(const std::string& name, const std::string& obj, const std::vector<std::string>& lines,
                    std::optional<int> exitCode = std::nullopt) const
    {
        // The case's name becomes the file name, and this can matter: the case called "fixture"
        // works because fixture.mtl then lies beside fixture.obj.
        const std::string level = write("assets/models/" + name + ".obj", obj);
        const Result result = lint(level);
        std::vector<std::string> expected;
        for (const std::string& line : lines)
            expected.push_back(level + ": " + line);
        // The whole list is compared, so an extra line, a missing one or another order all fail.
        // EXPECT rather than ASSERT lets the remaining cases of a table run after a failure.
        EXPECT_EQ(result.lines, expected) << name;
        if (exitCode) {
            EXPECT_EQ(result.exitCode, *exitCode) << name;
        }
    }

    // The folder that holds assets/. Files written directly into it, such as secret.png and
    // outside.mtl, exist but lie outside assets/, which the "lies outside" cases need.
    test::TempFolder folder;
};

} // namespace

TEST_F(LevelLint, OneObjectPerProblemGivesExactlyItsLine)
{
    // Both names are over the 1023 byte limit that the messages quote. The object's name is shown
    // by its first 40 characters and "...", and the texture's name is not shown at all, only its
    // length and its material.
    const std::string longName(1100, 'L');
    const std::string longTexture(1030, 't');
    std::vector<glm::vec3> ball;
    std::vector<std::string> ballFaces;
    // The points wind down the sphere by a fixed turn each, the golden angle in radians, which
    // spreads them evenly. z runs from 1 - 1/300 to -1 + 1/300, so no point sits on a pole. The
    // centre is at x 200 and the radius is 3. With 300 corners the hull is well above the 129
    // vertices named in the expected message.
    for (int i = 0; i < 300; ++i) {
        // Points spread over a sphere: every one is a corner of the hull.
        const float z = 1.0f - 2.0f * (float(i) + 0.5f) / 300.0f;
        const float r = std::sqrt(1.0f - z * z);
        const float a = 2.39996323f * float(i);
        ball.emplace_back(200.0f + 3.0f * r * std::cos(a), 3.0f * z, 3.0f * r * std::sin(a));
        // Each third point closes a triangle with the two before it. The numbers are one higher
        // than i because OBJ counts from 1: i = 2 gives "f 1 2 3". That makes 100 triangles, and
        // every point is used exactly once.
        if (i % 3 == 2)
            ballFaces.push_back("f " + std::to_string(i - 1) + " " + std::to_string(i) + " " + std::to_string(i + 1));
    }
    // The added objects all lie at x 99 or more, away from the spawn, the route and the goal, so
    // they cause no level-wide line. Two of them are meant to stay silent: Crate is a dynamic
    // object with volume, and Windows names its texture with backslashes that do resolve.
    ObjWriter obj = cleanLevel();
    // Flat and Repeated each hold one sound triangle beside the bad one, so their messages must
    // count 1, not 2. NotFinite goes through raw() because 1e39 is beyond the range of a float and
    // becomes infinite when read; its negative indices mean the three vertices just written, and
    // the 3 passed along keeps the numbering right for FlatCrate and those after it.
    obj.object(R"(BadJson||{ft:["DEATH"]})", square(100, 0, 1), SQUARE_FACES)
        .object(R"(NotAString||{"ft":["GOAL",3]})", square(100, 10, 1), SQUARE_FACES)
        .object(R"(Unknown||{"ft":["death"]})", square(100, 20, 1), SQUARE_FACES)
        .object(R"(BadSymbol||{"sft":["A-B"]})", square(100, 30, 1), SQUARE_FACES)
        .object(R"(NoShader||{"sft":["SPARKLE","ANIM"]})", square(100, 40, 1), SQUARE_FACES)
        .object(longName, square(100, 50, 1), SQUARE_FACES)
        .object("Flat", {{110, 0, 0}, {111, 0, 0}, {112, 0, 0}, {110, 0, 1}}, {"f 1 2 3", "f 1 2 4"})
        .object("Repeated", {{120, 0, 0}, {121, 0, 0}, {120, 0, 1}}, {"f 1 1 2", "f 1 2 3"})
        .object("Wire", {{130, 0, 0}, {131, 0, 0}}, {"l 1 2"})
        .object("Dot", {{135, 0, 0}}, {"p 1"})
        .raw("usemtl plain\no NotFinite\nv 1e39 0 0\nv 141 0 0\nv 140 0 1\nf -3 -2 -1", 3)
        .object(R"(FlatCrate||{"ft":["IS_DYNAMIC"]})", square(150, 0, 1), SQUARE_FACES)
        .object(R"(Ball||{"ft":["IS_DYNAMIC"]})", ball, ballFaces)
        .object(R"(Crate||{"ft":["IS_DYNAMIC"]})", box(160, 0), BOX_FACES)
        .object("Missing", square(100, 60, 1), SQUARE_FACES, "missing")
        .object("Outside", square(100, 70, 1), SQUARE_FACES, "outside")
        .object("Rooted", square(100, 72, 1), SQUARE_FACES, "rooted")
        .object("Drive", square(100, 74, 1), SQUARE_FACES, "drive")
        .object("GreyAlpha", square(100, 80, 1), SQUARE_FACES, "greyalpha")
        .object("TooWide", square(100, 90, 1), SQUARE_FACES, "toowide")
        .object("NotAnImage", square(100, 100, 1), SQUARE_FACES, "notimage")
        .object("BadDds", square(100, 110, 1), SQUARE_FACES, "baddds")
        .object("LongTexture", square(100, 120, 1), SQUARE_FACES, "longtexture")
        .object("Windows", square(100, 130, 1), SQUARE_FACES, "windows")
        .object("Latin1", square(100, 140, 1), SQUARE_FACES, "latin1")
        .object("Pipe", square(100, 150, 1), SQUARE_FACES, "pipe");
    const std::string level = write("assets/models/fixture.obj", obj.str());
    // One material for each texture problem, named by the object of similar name. The byte \xe9 in
    // the latin1 entry is not valid UTF-8 on its own, and the backslashes are doubled for C++
    // only: the file holds ..\..\..\secret.png.
    write("assets/models/fixture.mtl", PLAIN + "newmtl missing\nmap_Kd nothere.png\n"
                                       "newmtl outside\nmap_Kd ..\\..\\..\\secret.png\n"
                                       "newmtl rooted\nmap_Kd /etc/velorun/secret.png\n"
                                       "newmtl drive\nmap_Kd C:\\textures\\secret.png\n"
                                       "newmtl greyalpha\nmap_Kd greyalpha.png\n"
                                       "newmtl toowide\nmap_Kd toowide.png\n"
                                       "newmtl notimage\nmap_Kd picture.gif\n"
                                       "newmtl baddds\nmap_Kd bad.dds\n"
                                       "newmtl longtexture\nmap_Kd " + longTexture + "\n"
                                       "newmtl windows\nmap_Kd .\\sub\\ok.png\n"
                                       "newmtl latin1\nmap_Kd caf\xe9.png\n"
                                       "newmtl pipe\nmap_Kd pipe.png\n");
    // Three steps up from assets/models/textures/ lead to this folder, so the file that Outside
    // names really is there. The expected message is about where it lies, not about its absence.
    write("secret.png", "outside the tree");
    fs::create_directories(folder.path / "assets/textures/sub");
    // Grey with alpha: 2 x 2 pixels of 2 channels make 8 bytes. The image itself is valid, so the
    // channel count is all there is to report.
    test::writePng((folder.path / "assets/textures/greyalpha.png").string(), 2, 2, 2, std::vector<std::uint8_t>(8, 128));
    test::writePng((folder.path / "assets/textures/toowide.png").string(), 8193, 1, 3,
                   std::vector<std::uint8_t>(8193 * 3, 50));
    test::writePng((folder.path / "assets/textures/sub/ok.png").string(), 2, 2, 4, std::vector<std::uint8_t>(16, 200));
    write("assets/textures/picture.gif", "GIF89a\x01\x00\x01\x00");
    // It begins with the four bytes "DDS " that mark the format, but what follows is no header, so
    // a check of the extension or the mark alone would let it pass.
    write("assets/textures/bad.dds", "DDS not really");
    // Opening a named pipe for reading normally waits for a writer, and none ever comes, so the
    // linter has to look at the kind of file first. If the pipe could not be made, the case would
    // test a missing file instead, hence the ASSERT.
    ASSERT_EQ(::mkfifo((folder.path / "assets/textures/pipe.png").c_str(), 0600), 0);

    const std::string f = level + ": ";
    // The name that is too long comes first although its object is the sixth one added; the others
    // follow in file order. The summary adds up as 2 clean and 26 added objects. Its 159 triangles
    // are 2 for each of the 20 squares, 2 each for Flat and Repeated, 1 for NotFinite, 100 for
    // Ball and 12 for Crate; Wire and Dot have none.
    const std::vector<std::string> expected{
        f + std::string(40, 'L') + "...: the name is 1100 bytes long; names must be at most 1023 bytes",
        f + "BadJson: metadata: [json.exception.parse_error.101] parse error at line 1, column 3: syntax error while "
            "parsing object key - invalid literal; last read: '{ft'; expected string literal",
        f + "NotAString: metadata: an element of \"ft\" is 3, not a string (the game stops on it)",
        f + "Unknown: metadata: unknown flag \"death\" (known: DEATH, GOAL, IS_VULN, IS_DYNAMIC, NO_COLL, CHECKPOINT)",
        f + "BadSymbol: metadata: shader symbol \"A-B\" is not an identifier ([A-Za-z_][A-Za-z0-9_]*); left out",
        f + "NoShader: metadata: shader symbol \"SPARKLE\" is not used by assets/shaders/texture.vert or texture.frag",
        f + "Flat: 1 triangle has zero area (corners on one line)",
        f + "Repeated: 1 triangle repeats a corner",
        f + "Wire: the mesh has point or line faces; only triangles are supported",
        f + "Dot: the mesh has point or line faces; only triangles are supported",
        f + "NotFinite: 1 vertex is not finite",
        f + "FlatCrate: collision cooking fails: Could not cook convex mesh.",
        f + "Ball: its convex hull needs more than 129 vertices: it collides as a simpler hull than it is drawn",
        f + "Missing: texture \"nothere.png\" is not found inside assets/textures/, assets/models/ or "
            "assets/models/textures/",
        f + "Outside: texture \"..\\\\..\\\\..\\\\secret.png\" lies outside assets/",
        // Never looked for, however it would join a folder.
        f + "Rooted: texture \"/etc/velorun/secret.png\" lies outside assets/",
        f + "Drive: texture \"C:\\\\textures\\\\secret.png\" lies outside assets/",
        f + "GreyAlpha: texture \"greyalpha.png\" (assets/textures/greyalpha.png) has 2 channels (only 3 or 4 are supported): "
            "a level you play draws the object untextured, with a line saying why; only the shipped level stops the "
            "game at start-up",
        // The image reader refuses the declared size before it names the format.
        f + "TooWide: texture \"toowide.png\" (assets/textures/toowide.png) cannot be used: unreadable image header "
            "(unknown image type)",
        f + "NotAnImage: texture \"picture.gif\" (assets/textures/picture.gif) cannot be used: unreadable image header "
            "(unknown image type)",
        f + "BadDds: texture \"bad.dds\" (assets/textures/bad.dds) is not a DXT1, DXT3 or DXT5 DDS file the game can read",
        f + "LongTexture: the texture of its material longtexture: the name is 1030 bytes long; names must be at most "
            "1023 bytes",
        // Names need not be UTF-8; quoted, what is not becomes U+FFFD.
        f + "Latin1: texture \"caf\xef\xbf\xbd.png\" is not found inside assets/textures/, assets/models/ or "
            "assets/models/textures/",
        // Found as the game finds it, then refused unread.
        f + "Pipe: texture \"pipe.png\" (assets/textures/pipe.png) cannot be used: the file is a named pipe, not a "
            "regular file",
        level + ": 24 errors, 0 warnings in 28 objects (159 triangles)",
    };
    const Result result = lint(level);
    EXPECT_EQ(result.exitCode, LINT_EXIT_PROBLEMS);
    EXPECT_EQ(result.err, "");
    // The loop below indexes both lists, so a different length has to stop the test here. The full
    // output is printed because the lengths alone would not tell which line is missing.
    ASSERT_EQ(result.lines.size(), expected.size()) << result.out;
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(result.lines[i], expected[i]);
}

// The problems of the level as a whole, each on an otherwise clean level.
TEST_F(LevelLint, LevelWideProblemsEachGiveTheirLines)
{
    std::ostringstream manyTriangles;
    manyTriangles << "usemtl plain\no Field\n";
    constexpr int FIELD_SIDE = 224; // 2 * 224 * 224 = 100,352 triangles
    // This writes 225 x 225 = 50,625 vertices, one row of 225 for each i, with x growing by row
    // and z within the row. The face indices below count on that order.
    for (int i = 0; i <= FIELD_SIDE; ++i)
        for (int j = 0; j <= FIELD_SIDE; ++j)
            manyTriangles << "v " << 300 + i << " 1 " << j << "\n";
    for (int i = 0; i < FIELD_SIDE; ++i)
        for (int j = 0; j < FIELD_SIDE; ++j) {
            // A negative OBJ index counts back from the latest vertex, so the text works after any
            // number of earlier vertices. For i = j = 0, a is -50625, the field's first vertex.
            // For i = j = 223 it is -227, and a + 226 is -1, the last one. Adding 1 moves along
            // the row, adding 225 to the next row.
            const int a = -(FIELD_SIDE + 1) * (FIELD_SIDE + 1) + i * (FIELD_SIDE + 1) + j;
            manyTriangles << "f " << a << " " << a + 1 << " " << a + FIELD_SIDE + 2 << "\nf " << a << " "
                          << a + FIELD_SIDE + 2 << " " << a + FIELD_SIDE + 1 << "\n";
        }
    const auto namingLibrary = [](const std::string& library) {
        return ObjWriter()
            .raw("mtllib " + library)
            .object("Start||" + ROUTE, square(0, 0, 5), SQUARE_FACES)
            .object(R"(Goal||{"ft":["GOAL"]})", square(0, 30, 2), SQUARE_FACES)
            .str();
    };
    // One level and its complete expected output. The name also becomes the file name, so two
    // cases must not share one.
    struct Case {
        const char* name;
        std::string obj;
        std::vector<std::string> lines; // after "FILE: "
        int exitCode;
    };
    // In huge_triangles the ground is 1,000,000 units a side, and its diagonal of 1,000,000 times
    // the square root of 2 gives the 1414214 in the message. In over_the_triangle_budget the
    // field's 100,352 triangles and the 4 clean ones make 100356. Warnings alone leave the exit
    // code at LINT_EXIT_CLEAN, which no_route and the budget case hold fast.
    const Case cases[] = {
        {"clean", cleanLevel().str(), {"no problems in 2 objects (4 triangles)"}, LINT_EXIT_CLEAN},
        {"no_goal",
         cleanLevel("", "{}").str(),
         {"(level): no object is flagged \"GOAL\": a run can never be finished",
          "1 error, 0 warnings in 2 objects (4 triangles)"},
         LINT_EXIT_PROBLEMS},
        {"deadly_ground",
         cleanLevel(R"("ft":["DEATH"])").str(),
         {"(level): the ground under the spawn point (0, -10, 0) is deadly (Start)",
          "(level): the ground under the respawn point (0, 0, 0) is deadly (Start)",
          "Start: the ground under route point 1 (0, 0.1, 0) is deadly (Start)",
          "Start: the ground under route point 2 (0, 0.1, 4) is deadly (Start)",
          "4 errors, 0 warnings in 2 objects (4 triangles)"},
         LINT_EXIT_PROBLEMS},
        {"nothing_under_the_spawn",
         cleanLevel("", R"({"ft":["GOAL"]})", 20.0f).str(),
         {"(level): nothing solid is under the spawn point (0, -10, 0)",
          "(level): nothing solid is under the respawn point (0, 0, 0)",
          "Start: nothing solid is under route point 1 (0, 0.1, 0)",
          "Start: nothing solid is under route point 2 (0, 0.1, 4)",
          "4 errors, 0 warnings in 2 objects (4 triangles)"},
         LINT_EXIT_PROBLEMS},
        {"no_route",
         ObjWriter()
             .raw("mtllib fixture.mtl")
             .object("Start", square(0, 0, 5), SQUARE_FACES)
             .object(R"(Goal||{"ft":["GOAL"]})", square(0, 30, 2), SQUARE_FACES)
             .str(),
         {"(level): warning: the level has no route (no object carries \"route\" in its metadata)",
          "0 errors, 1 warning in 2 objects (4 triangles)"},
         LINT_EXIT_CLEAN},
        // A route the autopilot refuses stays an error.
        {"route_refused",
         ObjWriter()
             .raw("mtllib fixture.mtl")
             .object(R"(Start||{"route":[[0,0.1,0]]})", square(0, 0, 5), SQUARE_FACES)
             .object(R"(Goal||{"ft":["GOAL"]})", square(0, 30, 2), SQUARE_FACES)
             .str(),
         {"(level): the route of Start is not a list of at least two [x,y,z] points",
          "1 error, 0 warnings in 2 objects (4 triangles)"},
         LINT_EXIT_PROBLEMS},
        // One quad a million units across under the course: the player
        // would fall through it.
        {"huge_triangles",
         cleanLevel().object("Ground", square(0, 0, 500000, 2), SQUARE_FACES).str(),
         {"Ground: collision cooking fails: a triangle side is 1414214 units long; the triangles of a static object "
          "may be at most 1000 units a side, or the player sinks through them (split it into smaller ones)",
          "1 error, 0 warnings in 3 objects (6 triangles)"},
         LINT_EXIT_PROBLEMS},
        // The model reader passes over a library it cannot open, and reads
        // the model's own name with ".mtl" instead when that is there.
        {"missing_library",
         namingLibrary("nothere.mtl"),
         {"(level): line 1: material library \"nothere.mtl\" is not found: its materials are not read",
          "1 error, 0 warnings in 2 objects (4 triangles)"},
         LINT_EXIT_PROBLEMS},
        {"fixture", // fixture.mtl is there
         namingLibrary("nothere.mtl"),
         {"(level): line 1: material library \"nothere.mtl\" is not found: the model reader reads \"fixture.mtl\" in "
          "its place",
          "1 error, 0 warnings in 2 objects (4 triangles)"},
         LINT_EXIT_PROBLEMS},
        {"library_outside",
         namingLibrary("../../outside.mtl"),
         {"(level): line 1: material library \"../../outside.mtl\" lies outside assets/: its materials are not read",
          "1 error, 0 warnings in 2 objects (4 triangles)"},
         LINT_EXIT_PROBLEMS},
        {"library_linked_outside",
         namingLibrary("linked.mtl"),
         {"(level): line 1: material library \"linked.mtl\" lies outside assets/: its materials are not read",
          "1 error, 0 warnings in 2 objects (4 triangles)"},
         LINT_EXIT_PROBLEMS},
        // A byte-order mark is read past: in the model the goal written
        // first keeps its flag, in a library its first line is a "newmtl".
        {"byte_order_mark",
         "\xEF\xBB\xBF" + ObjWriter()
                                .raw("o Goal||{\"ft\":[\"GOAL\"]}\nv -2 1 28\nv 2 1 28\nv 2 1 32\nv -2 1 32\nf 1 2 3\nf 1 3 4", 4)
                                .raw("mtllib fixture.mtl")
                                .object("Start||" + ROUTE, square(0, 0, 5), SQUARE_FACES)
                                .str(),
         {"no problems in 2 objects (4 triangles)"},
         LINT_EXIT_CLEAN},
        {"library_byte_order_mark", namingLibrary("marked.mtl"), {"no problems in 2 objects (4 triangles)"}, LINT_EXIT_CLEAN},
        // Over the budget the level still plays: a warning, and exit 0.
        {"over_the_triangle_budget",
         cleanLevel().raw(manyTriangles.str()).str(),
         {"(level): warning: 100356 triangles, over the budget of 100000",
          "0 errors, 1 warning in 3 objects (100356 triangles)"},
         LINT_EXIT_CLEAN},
    };
    // The libraries are written before the loop because all the cases share them; a case differs
    // from the next only in its model.
    write("assets/models/fixture.mtl", PLAIN);
    write("assets/models/marked.mtl", "\xEF\xBB\xBF" + PLAIN);
    // Both "outside" cases lead to this file, one by ../../ and one through a link. It exists and
    // is a good library, so only its place can be the reason for refusing it.
    write("outside.mtl", PLAIN);
    // The target of a relative link is resolved from the link's own folder, assets/models, so two
    // steps up reach the temporary folder. The writes above have already created assets/models,
    // which create_symlink would not do.
    fs::create_symlink("../../outside.mtl", folder.path / "assets/models/linked.mtl");
    for (const Case& c : cases)
        expectLint(c.name, c.obj, c.lines, c.exitCode);
}

// A material without a texture is drawn with whatever texture was bound
// last unless the object says NO_TEXTURE: a warning, and the level plays.
TEST_F(LevelLint, UntexturedMaterialsWithoutNoTextureAreWarnings)
{
    // The common end of the two expected warnings; the cases put the object and its material in
    // front.
    const std::string warning = "and its shader symbols lack NO_TEXTURE: it draws with whatever texture was bound "
                                "last; add NO_TEXTURE or a map_Kd";
    struct Case {
        const char* name;
        std::string obj;
        std::vector<std::string> lines; // after "FILE: "
        int exitCode;
    };
    const Case cases[] = {
        {"bare_material",
         cleanLevel().object("Ledge", square(100, 0, 1), SQUARE_FACES, "bare").str(),
         {"Ledge: warning: its material \"bare\" has no texture " + warning,
          "0 errors, 1 warning in 3 objects (6 triangles)"},
         LINT_EXIT_CLEAN},
        {"no_texture_symbol",
         cleanLevel().object(R"(Ledge||{"sft":["NO_TEXTURE"]})", square(100, 0, 1), SQUARE_FACES, "bare").str(),
         {"no problems in 3 objects (6 triangles)"},
         LINT_EXIT_CLEAN},
        // Another symbol does not stop the sampling.
        {"other_symbol",
         cleanLevel().object(R"(Lava||{"sft":["ANIM"]})", square(100, 0, 1), SQUARE_FACES, "bare").str(),
         {"Lava: warning: its material \"bare\" has no texture " + warning,
          "0 errors, 1 warning in 3 objects (6 triangles)"},
         LINT_EXIT_CLEAN},
        // A texture that is not there is its own error, not this warning too.
        {"texture_not_found",
         cleanLevel().object("Ledge", square(100, 0, 1), SQUARE_FACES, "missing").str(),
         {"Ledge: texture \"nothere.png\" is not found inside assets/textures/, assets/models/ or assets/models/textures/",
          "1 error, 0 warnings in 3 objects (6 triangles)"},
         LINT_EXIT_PROBLEMS},
    };
    // The bare material has a colour but no map_Kd, which is what triggers the warning. The
    // missing one does name a texture, so it counts as textured and gives just the error for the
    // file.
    write("assets/models/fixture.mtl", PLAIN + "newmtl bare\nKa 0.2 0.2 0.2\nnewmtl missing\nmap_Kd nothere.png\n");
    for (const Case& c : cases)
        expectLint(c.name, c.obj, c.lines, c.exitCode);
}

// Names as written against what the model reader gives the game, each case
// on a clean level: an "o" name cut at white space, a line it skips, a name
// given twice, a change of material inside an object, and what it keeps
// whole ("g" names, a material changed between objects).
TEST_F(LevelLint, NamesTheGameGetsOtherwiseThanWrittenAreReported)
{
    const std::string clean = cleanLevel().str();
    // The file line on which a case's text begins. The clean level has 17 lines, one mtllib line
    // and eight for each of its two objects, so next is 18. Counting the newlines keeps the
    // expected numbers right when cleanLevel() changes.
    const int next = int(std::count(clean.begin(), clean.end(), '\n')) + 1;
    // Offsets count from the first line of the case's text. After an "o" line and the four lines
    // of tri, offset 5 is the next line, and after two such blocks it is offset 10.
    const auto line = [&](int offset) { return "line " + std::to_string(next + offset) + ": "; };
    // The negative indices always mean the three vertices directly above, so the same text can be
    // pasted several times into one case.
    const std::string tri = "v 100 0 0\nv 101 0 0\nv 100 0 1\nf -3 -2 -1\n"; // 4 lines
    const std::string death = R"(||{"ft":["DEATH"]})";
    const std::string kept = R"(: its metadata is lost; write names without spaces)";
    struct Case {
        const char* name;
        std::string obj; // after the clean level
        std::vector<std::string> lines; // after "FILE: ", without the summary
    };
    // Losing metadata is an error, but a name merely cut short, as with "Crate big", is a warning.
    // In spaces_in_metadata the cut leaves {"ft": as the metadata, six characters, so the parser
    // meets the end of its input at column 7 and a second line follows. The last three cases
    // expect no line but the summary.
    const Case cases[] = {
        {"space_in_name",
         "o Lava floor" + death + "\n" + tri,
         {"Lava floor: " + line(0) + R"(the model reader keeps only "Lava" of the name "Lava floor)" + death + "\"" + kept}},
        {"tab_before_metadata",
         "o Lava\t" + death + "\n" + tri,
         {"Lava\\t: " + line(0) + R"(the model reader keeps only "Lava" of the name "Lava\t)" + death + "\"" + kept}},
        {"spaces_in_metadata",
         "o Lava||{\"ft\": [\"DEATH\"]}\n" + tri,
         {"Lava: " + line(0) + R"(the model reader keeps only "Lava||{"ft":" of the name "Lava||{"ft": ["DEATH"]}": )"
              + "its metadata is lost; write the metadata without spaces",
          "Lava: metadata: [json.exception.parse_error.101] parse error at line 1, column 7: syntax error while "
          "parsing value - unexpected end of input; expected '[', '{', or a literal"}},
        {"plain_name_with_space",
         "o Crate big\n" + tri,
         {"Crate big: warning: " + line(0) + R"(the model reader keeps only "Crate" of the name "Crate big"; )"
              + "write names without spaces"}},
        {"indented_line",
         "o Ledge\n" + tri + "  o Lava" + death + "\n" + tri,
         {"Lava: " + line(5) + R"(the model reader skips a line that starts with white space: the faces after it )"
              + R"(join "Ledge"; start the line with its keyword)"}},
        {"name_given_twice",
         "o Ledge\n" + tri + "o Lava" + death + "\n" + tri + "o Ledge\n" + tri,
         {"Ledge: " + line(10) + "the name is given before, on line " + std::to_string(next)
              + ": the model reader adds the faces after it to the object before it, \"Lava" + death
              + "\"; give every object a name of its own"}},
        {"material_inside_an_object",
         "o Lava" + death + "\n" + tri + "usemtl other\n" + tri,
         {"Lava: " + line(5) + R"(the model reader starts a new object "other" at this change of material: its )"
              + "faces lose the metadata; give each material's faces an object of their own"}},
        {"group_name_with_space", "g Lava floor" + death + "\n" + tri, {}},
        {"material_between_objects", "o Lava" + death + "\n" + tri + "usemtl other\no Ledge\n" + tri, {}},
        {"material_inside_a_plain_object", "o Ledge\n" + tri + "usemtl other\n" + tri, {}},
    };
    // The second material has a texture as well. Objects in these cases name no material of their
    // own at first, and none of them may draw the warning about untextured materials.
    write("assets/models/fixture.mtl", PLAIN + "newmtl other\nmap_Kd plain.png\n");
    for (const Case& c : cases) {
        const std::string level = write(std::string("assets/models/") + c.name + ".obj", clean + c.obj);
        const Result result = lint(level);
        // The comparison below takes end() - 1, which an empty vector does not have, so this must
        // stop the test.
        ASSERT_FALSE(result.lines.empty()) << c.name;
        std::vector<std::string> expected;
        for (const std::string& entry : c.lines)
            expected.push_back(level + ": " + entry);
        // The last line is the summary. It is left out because its counts differ from case to case
        // and are not what this test is about.
        EXPECT_EQ(std::vector<std::string>(result.lines.begin(), result.lines.end() - 1), expected) << c.name;
        // Text lines carry the word "warning" but none for errors, so an entry without ": warning:
        // " is an error. One error is enough for LINT_EXIT_PROBLEMS; with no entries any_of gives
        // false, and the level counts as clean.
        const bool errors = std::any_of(c.lines.begin(), c.lines.end(),
                                        [](const std::string& entry) { return entry.find(": warning: ") == std::string::npos; });
        EXPECT_EQ(result.exitCode, errors ? LINT_EXIT_PROBLEMS : LINT_EXIT_CLEAN) << c.name;
    }
}

// Checkpoints count in file order, so the route must pass each one after the
// one before; each must be reachable, with a top under its centre for a
// respawn to stand on. The object at fault is named.
TEST_F(LevelLint, CheckpointsArePassedByTheRouteInFileOrder)
{
    // Appended to a plain name to make the object a checkpoint. It contains no white space, so the
    // reader keeps the whole name.
    const std::string flag = R"(||{"ft":["CHECKPOINT"]})";
    // Under the route (y 0.1), half a unit below the start's top.
    const auto near = square(0, 1, 0.5f, 1.5f);
    // The route runs along x 0 from z 0 to z 4. It crosses near at z 0.5 to 1.5 and far at z 2.5
    // to 3.5, so writing far first puts the file order at odds with the route.
    const auto far = square(0, 3, 0.5f, 1.5f);
    struct Case {
        const char* name;
        std::string obj;
        std::vector<std::string> lines; // after "FILE: "
    };
    // The twin platforms at x -2 and x 2 reach from -2.5 to -1.5 and from 1.5 to 2.5. Their common
    // bounding box has its centre at x 0, where neither has a surface. They also count as one
    // object, so four written objects give 3 in the summary. Pit lies 3.9 below the route, where
    // near and far lie 1.4 below it.
    const Case cases[] = {
        {"in_order",
         cleanLevel().object("Near" + flag, near, SQUARE_FACES).object("Far" + flag, far, SQUARE_FACES).str(),
         {"no problems in 4 objects (8 triangles)"}},
        {"out_of_order",
         cleanLevel().object("Far" + flag, far, SQUARE_FACES).object("Near" + flag, near, SQUARE_FACES).str(),
         {"Near: checkpoint 2 is passed by the route only before checkpoint 1 (Far): checkpoints count only in the "
          "order of the level file",
          "1 error, 0 warnings in 4 objects (8 triangles)"}},
        {"off_the_route",
         cleanLevel().object("Aside" + flag, square(20, 20, 1, 1.5f), SQUARE_FACES).str(),
         {"Aside: checkpoint 1 is not passed by the route: no route point or segment comes within reach above its top",
          "1 error, 0 warnings in 3 objects (6 triangles)"}},
        // Under the route, but deeper than a jump reaches from it.
        {"too_deep",
         cleanLevel().object("Pit" + flag, square(0, 2, 1, 4.0f), SQUARE_FACES).str(),
         {"Pit: checkpoint 1 is not passed by the route: no route point or segment comes within reach above its top",
          "1 error, 0 warnings in 3 objects (6 triangles)"}},
        // The model reader makes both platforms one object, whose centre
        // lies over neither: a respawn there would fall through.
        {"two_platforms_under_one_name",
         cleanLevel()
             .object("Twin" + flag, square(-2, 2, 0.5f, 1.5f), SQUARE_FACES)
             .object("Twin" + flag, square(2, 2, 0.5f, 1.5f), SQUARE_FACES)
             .str(),
         {"Twin: checkpoint 1 has nothing of its own under the centre of its bounding box (x 0, z 2) to stand a respawn "
          "on: a death after it goes to the respawn point (0, 0, 0); make each checkpoint one platform with a name of "
          "its own",
          "1 error, 0 warnings in 3 objects (8 triangles)"}},
        {"after_a_standable_one",
         cleanLevel()
             .object("Near" + flag, near, SQUARE_FACES)
             .object("Twin" + flag, square(-2, 3, 0.5f, 1.5f), SQUARE_FACES)
             .object("Twin" + flag, square(2, 3, 0.5f, 1.5f), SQUARE_FACES)
             .str(),
         {"Twin: checkpoint 2 has nothing of its own under the centre of its bounding box (x 0, z 3) to stand a respawn "
          "on: a death after it goes to checkpoint 1 (Near); make each checkpoint one platform with a name of its own",
          "1 error, 0 warnings in 4 objects (10 triangles)"}},
        {"deadly",
         cleanLevel().object(R"(Lava||{"ft":["CHECKPOINT","DEATH"]})", near, SQUARE_FACES).str(),
         {"Lava: checkpoint 1 is also flagged \"DEATH\": touching it kills, so a run never reaches it or any checkpoint "
          "after it",
          "1 error, 0 warnings in 3 objects (6 triangles)"}},
        {"no_route",
         ObjWriter()
             .raw("mtllib fixture.mtl")
             .object("Start", square(0, 0, 5), SQUARE_FACES)
             .object(R"(Goal||{"ft":["GOAL"]})", square(0, 30, 2), SQUARE_FACES)
             .object("Near" + flag, near, SQUARE_FACES)
             .str(),
         {"(level): warning: the level has no route (no object carries \"route\" in its metadata)",
          "(level): warning: 1 checkpoint but no route: their order cannot be checked, and a respawn there does not "
          "turn the view",
          "0 errors, 2 warnings in 3 objects (6 triangles)"}},
    };
    write("assets/models/fixture.mtl", PLAIN);
    // No exit code is given here, so expectLint() leaves it unchecked; the error count in the
    // summary line still tells errors from warnings.
    for (const Case& c : cases)
        expectLint(c.name, c.obj, c.lines);
}

// --json holds the entries the lines show, for CI tools; --textures adds
// which file each texture name resolved to, Windows-style names included.
TEST_F(LevelLint, JsonAndTextureNotesHoldTheSameEntries)
{
    // Windows has a texture that resolves and a clean name, so it gives a note alone. Odd has a
    // flag in the wrong case, since "Death" is not DEATH, and gives an error and a note.
    const std::string level = write("assets/models/notes.obj",
                                    cleanLevel()
                                        .object("Windows", square(100, 0, 1), SQUARE_FACES, "windows")
                                        .object(R"(Odd||{"ft":["Death"]})", square(100, 10, 1), SQUARE_FACES)
                                        .str());
    write("assets/models/fixture.mtl", PLAIN + "newmtl windows\nmap_Kd .\\sub\\ok.png\n");
    fs::create_directories(folder.path / "assets/textures/sub");
    test::writePng((folder.path / "assets/textures/sub/ok.png").string(), 2, 2, 3, std::vector<std::uint8_t>(12, 9));

    const Result text = lint(level, {"--textures"});
    const std::string plain = ": note: texture \"plain.png\" is assets/textures/plain.png";
    // Objects come in file order, and within Odd the error stands before the note. Notes are not
    // counted in the summary. Backslashes inside quoted names are printed doubled, and this source
    // doubles them once more.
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
    // parse() throws on anything that is not JSON, which fails the test, so stray text around the
    // array would be noticed as well.
    const nlohmann::json entries = nlohmann::json::parse(json.out);
    ASSERT_TRUE(entries.is_array());
    // One entry fewer than there are text lines, since the summary has no entry in the array. The
    // loop below indexes kinds and expected by entry, so the size must be certain first.
    ASSERT_EQ(entries.size(), expected.size() - 1);
    const std::pair<std::string, std::string> kinds[] = {
        {"Start", "note"}, {"Goal", "note"}, {"Windows", "note"}, {"Odd", "error"}, {"Odd", "note"}};
    // Rebuilds the text line from the fields of the entry and compares it with the line expected
    // of the text form. A note needs its "note: " put back, because JSON carries that in severity;
    // an error has no such word in the text.
    for (std::size_t i = 0; i < entries.size(); ++i) {
        EXPECT_EQ(entries[i]["file"], level);
        EXPECT_EQ(entries[i]["object"], kinds[i].first);
        EXPECT_EQ(entries[i]["severity"], kinds[i].second);
        const std::string prefix = kinds[i].second == "note" ? "note: " : "";
        EXPECT_EQ(level + ": " + kinds[i].first + ": " + prefix + entries[i]["message"].get<std::string>(), expected[i]);
    }
    // Without --textures the notes stay out of both forms.
    EXPECT_EQ(nlohmann::json::parse(lint(level, {"--json"}).out).size(), 1u);
    // What remains is the error about Odd and the summary.
    EXPECT_EQ(lint(level).lines.size(), 2u);
}

// A line of text output is one line and drives no terminal, whatever bytes
// the level's names and its file's own name hold, the summary line's too;
// --json escapes the same bytes its own way.
TEST_F(LevelLint, ControlBytesInNamesAreEscapedInTextLines)
{
    // ESC ] and ESC [ begin terminal sequences: unescaped, the first would set the window title
    // and the second clear the screen. The C1 name holds U+009B as two UTF-8 bytes, DEL, byte 1
    // and a byte that is not UTF-8 at all. The "death" flag has its bell character written as a
    // JSON escape, so it only becomes a control byte once the metadata is parsed.
    const std::string level = write("assets/models/\x1b]0;x\a\x1b[2J.obj",
                                    cleanLevel()
                                        .object("Red\x1b]0;x\a\x1b[2J||{\"ft\":[\"death\\u0007\"]}", square(100, 0, 1), SQUARE_FACES)
                                        .object("C1\xc2\x9b\x7f\x01\xff||{\"ft\":[\"X\"]}", square(100, 10, 1), SQUARE_FACES)
                                        .str());
    const std::string shown = (folder.path / "assets/models/").string() + "\\u001b]0;x\\u0007\\u001b[2J.obj";
    write("assets/models/fixture.mtl", PLAIN);
    const Result text = lint(level);
    // Two problems and the summary. A control byte passed through as a line break would raise this
    // count.
    ASSERT_EQ(text.lines.size(), 3u) << text.out;
    EXPECT_EQ(text.lines[0], shown + ": Red\\u001b]0;x\\u0007\\u001b[2J: metadata: unknown flag \"death\\u0007\" (known: "
                                     "DEATH, GOAL, IS_VULN, IS_DYNAMIC, NO_COLL, CHECKPOINT)");
    EXPECT_EQ(text.lines[1], shown + ": C1\\u009b\\u007f\\u0001\\xff: metadata: unknown flag \"X\" (known: DEATH, GOAL, "
                                     "IS_VULN, IS_DYNAMIC, NO_COLL, CHECKPOINT)");
    EXPECT_EQ(text.lines[2], shown + ": 2 errors, 0 warnings in 4 objects (8 triangles)");
    // Both streams are searched together, so a control byte cannot slip out on standard error
    // either.
    const std::string printed = text.out + text.err;
    // Where char is signed, bytes from 0x80 up are negative, and the test c >= 0 keeps the parts
    // of UTF-8 characters from counting as control bytes. The newline is the one exception, as it
    // ends the lines.
    EXPECT_TRUE(std::none_of(printed.begin(), printed.end(),
                             [](char c) { return (c >= 0 && c < 0x20 && c != '\n') || c == 0x7f; }));
    const nlohmann::json entries = nlohmann::json::parse(lint(level, {"--json"}).out);
    ASSERT_EQ(entries.size(), 2u);
    // After parsing, the original bytes are back: the JSON form must not carry the text form's
    // escapes, or a tool could not find the object or the file by name.
    EXPECT_EQ(entries[0]["object"], "Red\x1b]0;x\a\x1b[2J");
    EXPECT_EQ(entries[0]["file"], level);
}

// Unlike a level with problems, which still gets its report on standard output, a level that
// cannot be imported gives one line on standard error and no summary. The loop checks what all
// cases share, and the comparisons after it check the exact words for some of them.
TEST_F(LevelLint, FilesThatCannotBeReadAtAllExit2)
{
    // The corners go round the same three vertices, so the file stays tiny while the face has 257
    // corners, one more than the 256 that the message allows.
    std::string bigFace = "v 0 0 0\nv 1 0 0\nv 0 1 0\nf";
    for (int i = 0; i < 257; ++i)
        bigFace += " " + std::to_string(i % 3 + 1);
    bigFace += "\n";
    // An empty text means that the loop writes no file: "missing" must not exist, and the pipe and
    // the folder are made beforehand. The other texts use only good syntax apart from their one
    // fault, such as index 9 in a file of three vertices.
    const std::pair<const char*, std::string> cases[] = {
        {"missing", ""},
        {"index_beyond_vertices.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 9\n"},
        {"map_before_newmtl.obj", "mtllib early.mtl\no A\nv 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n"},
        {"pipe_library.obj", "mtllib sub/pipe.mtl\no A\nv 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n"},
        {"big_face.obj", bigFace},
        {"pipe_level.obj", ""},
        {"folder.obj", ""},
    };
    // The texture comes before any newmtl, so there is no material that it could belong to.
    write("assets/models/early.mtl", "map_Kd crate.png\nnewmtl late\n");
    // A reader that waited on the named pipe would hang for ever: the test
    // process ends in 30 s instead (SIGALRM), a failure.
    ::alarm(30);
    // mkfifo does not create parent folders, so sub has to be there first.
    fs::create_directories(folder.path / "assets/models/sub");
    ASSERT_EQ(::mkfifo((folder.path / "assets/models/sub/pipe.mtl").c_str(), 0600), 0);
    ASSERT_EQ(::mkfifo((folder.path / "assets/models/pipe_level.obj").c_str(), 0600), 0);
    fs::create_directories(folder.path / "assets/models/folder.obj");
    for (const auto& [name, obj] : cases) {
        const std::string level = (folder.path / "assets/models" / name).string();
        // Opening the named pipe here for writing would wait for a reader and block the test, and
        // a folder cannot be opened as a file at all.
        if (!obj.empty())
            write(std::string("assets/models/") + name, obj);
        const Result result = lint(level);
        EXPECT_EQ(result.exitCode, LINT_EXIT_UNREADABLE) << name;
        EXPECT_EQ(result.out, "") << name;
        // rfind with start position 0 can match nowhere but at the beginning, so this asks whether
        // the message starts with the level's path and "(level)".
        EXPECT_EQ(result.err.rfind(level + ": (level): ", 0), 0u) << result.err;
        // Exactly one newline: one fault gives one line, with no second report from a later stage.
        EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
        // With --json the same entry is the array on standard output.
        const Result json = lint(level, {"--json"});
        EXPECT_EQ(json.exitCode, LINT_EXIT_UNREADABLE) << name;
        const nlohmann::json entries = nlohmann::json::parse(json.out);
        ASSERT_EQ(entries.size(), 1u) << json.out;
        EXPECT_EQ(entries[0]["file"], level);
        EXPECT_EQ(entries[0]["object"], LINT_LEVEL_OBJECT);
        EXPECT_EQ(entries[0]["severity"], "error");
        // The message in the JSON entry has to be the same text as on standard error; just the
        // prefix and the line end are added back.
        EXPECT_EQ(level + ": (level): " + entries[0]["message"].get<std::string>() + "\n", result.err);
    }
    // The pipe named is the library, not the level, so the message has to give the library's own
    // path.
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
    // Here the message says that the level file cannot be read, not that the game cannot import
    // it, which separates these two from the import failures above.
    for (const auto& [name, kind] : notFiles) {
        const std::string level = (folder.path / "assets/models" / name).string();
        EXPECT_EQ(lint(level).err,
                  level + ": (level): cannot read the level file: it is " + kind + ", not a regular file\n");
    }
    ::alarm(0);
    // An empty path still fills its place among the arguments, so this is a level that cannot be
    // read rather than a call without a level.
    const Result noLevel = lint("");
    EXPECT_EQ(noLevel.exitCode, LINT_EXIT_UNREADABLE);
}
