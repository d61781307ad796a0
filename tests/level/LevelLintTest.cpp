// The level checks on fixture levels written into a temporary asset tree:
// one object per problem gives exactly its entry, level-wide faults each give
// theirs, and names, materials and checkpoints are read as the game reads them.
// What velorun-lint prints of them is tests/lint's.
#include "level/LevelLint.h"

#include "LevelLintTestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

using namespace velorun;
using namespace velorun::test;

namespace {

namespace fs = std::filesystem;

// Errors, warnings, objects and triangles of a report.
using Tally = std::array<std::size_t, 4>;

// Puts the four counts in the order the case tables write theirs, so {1, 0, 2, 4} reads as one
// error, no warning, two objects and four triangles.
Tally tally(const LintReport& report)
{
    // Notes have no slot here, and problemLines drops them too, so a texture note can change
    // neither side of a comparison.
    return {report.count(LintSeverity::Error), report.count(LintSeverity::Warning), report.objects, report.triangles};
}

// The entries as the game and velorun-lint write them, texture notes left out.
std::vector<std::string> problemLines(const std::string& level, const LintReport& report)
{
    // Keeps the order of report.entries. The tests compare whole lists, so a change in the order
    // of the checks fails them even when the texts stay the same.
    std::vector<std::string> lines;
    for (const LintEntry& entry : report.entries)
        if (entry.severity != LintSeverity::Note)
            lines.push_back(formatEntry(level, entry));
    return lines;
}

// A closed box around (x, 0, z).
std::vector<glm::vec3> box(float x, float z)
{
    // Bits 0, 1 and 2 of the index choose x, y and z, so the box runs from (x, 0, z) to (x + 1, 1,
    // z + 1). Index 5 is binary 101 and gives (x + 1, 0, z + 1).
    std::vector<glm::vec3> corners;
    for (int i = 0; i < 8; ++i)
        corners.emplace_back(x + float(i & 1), float((i >> 1) & 1), z + float((i >> 2) & 1));
    return corners;
}
// Two triangles to a side, tied to the corner order of box(). OBJ indices start at 1, so "f 1 2 4"
// joins corners 0, 1 and 3, half of the side at the lower z. A new corner order in box() needs new
// faces here.
const std::vector<std::string> BOX_FACES{"f 1 2 4", "f 1 4 3", "f 5 7 8", "f 5 8 6", "f 1 5 6", "f 1 6 2",
                                         "f 3 4 8", "f 3 8 7", "f 1 3 7", "f 1 7 5", "f 2 6 8", "f 2 8 4"};

// Runs one table case from text to verdict. The cases of a test share one asset tree, so the
// libraries and textures a case names must be written before expectLint is called.
class LevelLint : public LintFixture {
protected:
    // Writes the case's model as assets/models/<name>.obj and checks it: its
    // entries, each after "FILE: ", and its tally.
    void expectLint(const std::string& name, const std::string& obj, const std::vector<std::string>& lines,
                    const Tally& expectedTally) const
    {
        // The case name becomes the file name, and the path that comes back is both what is
        // checked and the prefix of the expected lines. Two cases of one test with the same name
        // would write the same file.
        const std::string level = write("assets/models/" + name + ".obj", obj);
        const LintReport report = lintLevel(level);
        // These are EXPECTs, not ASSERTs, so one bad case does not hide the cases after it; the
        // name in the message tells which one failed.
        EXPECT_TRUE(report.readable) << name;
        std::vector<std::string> expected;
        for (const std::string& line : lines)
            expected.push_back(level + ": " + line);
        EXPECT_EQ(problemLines(level, report), expected) << name;
        // Catches what the lines cannot show: an object the model reader merged or split, or
        // triangles that were lost, with the entries still right.
        EXPECT_EQ(tally(report), expectedTally) << name;
    }
};

} // namespace

// Puts the faulty objects into one level, so it also shows that a fault in one object neither
// hides nor adds an entry for another. Crate and Windows are sound counterparts that must give no
// line.
TEST_F(LevelLint, OneObjectPerProblemGivesExactlyItsLine)
{
    // Over the limit of 1023 bytes. The entry must quote the first 40 characters and "...", not
    // the whole name.
    const std::string longName(1100, 'L');
    // Also over 1023 bytes, but as a texture name. That entry names the material and not the
    // texture, so this text does not turn up in the expected lines.
    const std::string longTexture(1030, 't');
    // 300 points on a sphere of radius 3 around (200, 0, 0), far more than the 129 hull vertices
    // the entry speaks of.
    std::vector<glm::vec3> ball;
    std::vector<std::string> ballFaces;
    for (int i = 0; i < 300; ++i) {
        // Points spread over a sphere: every one is a corner of the hull.
        const float z = 1.0f - 2.0f * (float(i) + 0.5f) / 300.0f;
        // Radius of the circle at height z on the unit sphere. z runs from about 0.9967 down to
        // -0.9967 and stays short of the poles, so r is not zero and no two points fall together
        // there.
        const float r = std::sqrt(1.0f - z * z);
        // Turning by the same angle of about 2.4 radians at each step spreads the points around
        // the sphere while z moves steadily down.
        const float a = 2.39996323f * float(i);
        ball.emplace_back(200.0f + 3.0f * r * std::cos(a), 3.0f * z, 3.0f * r * std::sin(a));
        // Takes the points three at a time: i = 2 gives "f 1 2 3", i = 5 gives "f 4 5 6". That
        // uses each of the 300 points once, in 100 triangles. They do not close the surface, which
        // the hull does not need.
        if (i % 3 == 2)
            ballFaces.push_back("f " + std::to_string(i - 1) + " " + std::to_string(i) + " " + std::to_string(i + 1));
    }
    // Starts from a level without problems, so what the report holds comes from the objects added
    // below.
    ObjWriter obj = cleanLevel();
    // The text after "||" is the object's metadata. Flat and Repeated each hold one bad triangle
    // beside a good one, so their entries must count 1 and not 2. In NotFinite, 1e39 is beyond the
    // largest float (about 3.4e38), and its faces count back from the last vertex. FlatCrate has
    // no thickness to make a convex body from, while Crate is a closed box and cooks.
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
    // The level is written before its library and textures. That order is free, as nothing reads
    // them until lintLevel runs below.
    const std::string level = write("assets/models/fixture.obj", obj.str());
    // Gives each texture problem a material of its own, so that one object can carry it.
    // Backslashes count as separators: ".\sub\ok.png" is found and gives no entry. The byte 0xE9
    // alone is not valid UTF-8, and the full stop after it ends the hex escape.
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
    // Three steps up from assets/models/textures/ lead to this file. It is really there, so the
    // entry for Outside must come from where the path leads and not from a failed search.
    write("secret.png", "outside the tree");
    fs::create_directories(folder.path / "assets/textures/sub");
    // The byte count is width times height times channels: 2 * 2 * 2 = 8 here, and 8193 * 1 * 3
    // and 2 * 2 * 4 for the next two images.
    test::writePng((folder.path / "assets/textures/greyalpha.png").string(), 2, 2, 2, std::vector<std::uint8_t>(8, 128));
    test::writePng((folder.path / "assets/textures/toowide.png").string(), 8193, 1, 3,
                   std::vector<std::uint8_t>(8193 * 3, 50));
    test::writePng((folder.path / "assets/textures/sub/ok.png").string(), 2, 2, 4, std::vector<std::uint8_t>(16, 200));
    write("assets/textures/picture.gif", "GIF89a\x01\x00\x01\x00");
    // Starts with the letters of a DDS file but has no usable header. The .dds ending gets its own
    // wording in the entry, unlike the other unreadable images.
    write("assets/textures/bad.dds", "DDS not really");
    // Opening a pipe for reading blocks until something opens it for writing, and nothing here
    // does. A check that opened the file before looking at its type would hang the test. Without
    // the pipe the entry would be "not found", so a failure to make it ends the test here.
    ASSERT_EQ(::mkfifo((folder.path / "assets/textures/pipe.png").c_str(), 0600), 0);

    const std::string f = level + ": ";
    // Follows the order of the report, not quite that of the objects: the overlong name comes
    // first though its object is written sixth. For BadJson, "{f" could still begin the word
    // false, so the parser gives up at the "t", column 3 of the metadata.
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
    };
    // Must come after the writes above, since the entries depend on which textures exist and what
    // they hold.
    const LintReport report = lintLevel(level);
    // 26 objects are added to the 2 of the clean level. The triangles are 4 from the clean level,
    // 100 from Ball, 12 from Crate, 1 from NotFinite, 2 each from Flat and Repeated, and 2 from
    // each of the 19 squares: 159. Wire and Dot count as objects but add no triangles.
    EXPECT_EQ(tally(report), (Tally{24, 0, 28, 159}));
    const std::vector<std::string> lines = problemLines(level, report);
    // Stops here when the counts differ, as the loop would otherwise read past the end of the
    // shorter list.
    ASSERT_EQ(lines.size(), expected.size());
    // Compares line by line, so that a failure prints the one entry that differs and not two long
    // lists.
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(lines[i], expected[i]);
}

// The problems of the level as a whole, each on an otherwise clean level.
TEST_F(LevelLint, LevelWideProblemsEachGiveTheirLines)
{
    // A flat grid with cells one unit wide, far off to the side at x 300 and beyond. Its triangles
    // stay well under the limit of 1000 units a side, so the budget warning is the only entry it
    // may cause.
    std::ostringstream manyTriangles;
    manyTriangles << "usemtl plain\no Field\n";
    constexpr int FIELD_SIDE = 224; // 2 * 224 * 224 = 100,352 triangles
    // Runs one past the cell count, as 224 cells need 225 vertices along a side: 50,625 in all.
    // They are written before the first face, which keeps the negative indices below fixed.
    for (int i = 0; i <= FIELD_SIDE; ++i)
        for (int j = 0; j <= FIELD_SIDE; ++j)
            manyTriangles << "v " << 300 + i << " 1 " << j << "\n";
    for (int i = 0; i < FIELD_SIDE; ++i)
        for (int j = 0; j < FIELD_SIDE; ++j) {
            // Negative OBJ indices count back from the latest vertex, so the faces hold whatever
            // the clean level wrote before them. For i = j = 0, a is -50625, the first grid
            // vertex. For i = j = 223, a is -227 and its opposite corner a + 226 is -1, the last
            // one.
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
    struct Case {
        const char* name;
        std::string obj;
        std::vector<std::string> lines; // after "FILE: "
        Tally tally;
    };
    // The name "fixture" matters: it makes the level fixture.obj, so that fixture.mtl is the
    // library read in place of the missing one, while missing_library has no such file. One deadly
    // or absent floor gives four errors, for the spawn point, the respawn point and both route
    // points. The ground of huge_triangles is 1,000,000 units a side, so its diagonal is the
    // 1414214 reported. The last tally is 2 * 224 * 224 + 4 = 100356.
    const Case cases[] = {
        {"clean", cleanLevel().str(), {}, {0, 0, 2, 4}},
        {"no_goal",
         cleanLevel("", "{}").str(),
         {"(level): no object is flagged \"GOAL\": a run can never be finished"}, {1, 0, 2, 4}},
        {"deadly_ground",
         cleanLevel(R"("ft":["DEATH"])").str(),
         {"(level): the ground under the spawn point (0, -10, 0) is deadly (Start)",
          "(level): the ground under the respawn point (0, 0, 0) is deadly (Start)",
          "Start: the ground under route point 1 (0, 0.1, 0) is deadly (Start)",
          "Start: the ground under route point 2 (0, 0.1, 4) is deadly (Start)"}, {4, 0, 2, 4}},
        {"nothing_under_the_spawn",
         cleanLevel("", R"({"ft":["GOAL"]})", 20.0f).str(),
         {"(level): nothing solid is under the spawn point (0, -10, 0)",
          "(level): nothing solid is under the respawn point (0, 0, 0)",
          "Start: nothing solid is under route point 1 (0, 0.1, 0)",
          "Start: nothing solid is under route point 2 (0, 0.1, 4)"}, {4, 0, 2, 4}},
        {"no_route",
         ObjWriter()
             .raw("mtllib fixture.mtl")
             .object("Start", square(0, 0, 5), SQUARE_FACES)
             .object(R"(Goal||{"ft":["GOAL"]})", square(0, 30, 2), SQUARE_FACES)
             .str(),
         {"(level): warning: the level has no route (no object carries \"route\" in its metadata)"}, {0, 1, 2, 4}},
        // A route the autopilot refuses stays an error.
        {"route_refused",
         ObjWriter()
             .raw("mtllib fixture.mtl")
             .object(R"(Start||{"route":[[0,0.1,0]]})", square(0, 0, 5), SQUARE_FACES)
             .object(R"(Goal||{"ft":["GOAL"]})", square(0, 30, 2), SQUARE_FACES)
             .str(),
         {"(level): the route of Start is not a list of at least two [x,y,z] points"}, {1, 0, 2, 4}},
        // One quad a million units across under the course: the player
        // would fall through it.
        {"huge_triangles",
         cleanLevel().object("Ground", square(0, 0, 500000, 2), SQUARE_FACES).str(),
         {"Ground: collision cooking fails: a triangle side is 1414214 units long; the triangles of a static object "
          "may be at most 1000 units a side, or the player sinks through them (split it into smaller ones)"}, {1, 0, 3, 6}},
        // The model reader passes over a library it cannot open, and reads
        // the model's own name with ".mtl" instead when that is there.
        {"missing_library",
         namingLibrary("nothere.mtl"),
         {"(level): line 1: material library \"nothere.mtl\" is not found: its materials are not read"}, {1, 0, 2, 4}},
        {"fixture", // fixture.mtl is there
         namingLibrary("nothere.mtl"),
         {"(level): line 1: material library \"nothere.mtl\" is not found: the model reader reads \"fixture.mtl\" in "
          "its place"}, {1, 0, 2, 4}},
        {"library_outside",
         namingLibrary("../../outside.mtl"),
         {"(level): line 1: material library \"../../outside.mtl\" lies outside assets/: its materials are not read"}, {1, 0, 2, 4}},
        {"library_linked_outside",
         namingLibrary("linked.mtl"),
         {"(level): line 1: material library \"linked.mtl\" lies outside assets/: its materials are not read"}, {1, 0, 2, 4}},
        // A byte-order mark is read past: in the model the goal written
        // first keeps its flag, in a library its first line is a "newmtl".
        {"byte_order_mark",
         "\xEF\xBB\xBF" + ObjWriter()
                                .raw("o Goal||{\"ft\":[\"GOAL\"]}\nv -2 1 28\nv 2 1 28\nv 2 1 32\nv -2 1 32\nf 1 2 3\nf 1 3 4", 4)
                                .raw("mtllib fixture.mtl")
                                .object("Start||" + ROUTE, square(0, 0, 5), SQUARE_FACES)
                                .str(),
         {}, {0, 0, 2, 4}},
        {"library_byte_order_mark", namingLibrary("marked.mtl"), {}, {0, 0, 2, 4}},
        // Over the budget the level still plays: a warning, and exit 0.
        {"over_the_triangle_budget",
         cleanLevel().raw(manyTriangles.str()).str(),
         {"(level): warning: 100356 triangles, over the budget of 100000"}, {0, 1, 3, 100356}},
    };
    // PLAIN is written under several names, so the library cases differ in how the file is reached
    // or begins and not in the materials it gives.
    write("assets/models/fixture.mtl", PLAIN);
    write("assets/models/marked.mtl", "\xEF\xBB\xBF" + PLAIN);
    // A good library in the wrong place: the two "outside" cases must be refused for where it
    // lies, not for being absent or unreadable.
    write("outside.mtl", PLAIN);
    // A relative link target counts from the folder of the link, so from assets/models/ it leads
    // to the outside.mtl just written. The name "linked.mtl" itself looks harmless, and the check
    // has to follow the link to see where it ends.
    fs::create_symlink("../../outside.mtl", folder.path / "assets/models/linked.mtl");
    for (const Case& c : cases)
        expectLint(c.name, c.obj, c.lines, c.tally);
}

// A material without a texture is drawn with whatever texture was bound
// last unless the object says NO_TEXTURE: a warning, and the level plays.
TEST_F(LevelLint, UntexturedMaterialsWithoutNoTextureAreWarnings)
{
    // The common end of the warning. The cases put the object and material names before it, so a
    // new wording needs a change in one place.
    const std::string warning = "and its shader symbols lack NO_TEXTURE: it draws with whatever texture was bound "
                                "last; add NO_TEXTURE or a map_Kd";
    struct Case {
        const char* name;
        std::string obj;
        std::vector<std::string> lines; // after "FILE: "
        Tally tally;
    };
    // Each case adds one square to the clean level, hence 3 objects and 6 triangles throughout.
    // The same bare material is silent with NO_TEXTURE and warned about with ANIM, so it is that
    // one symbol that counts.
    const Case cases[] = {
        {"bare_material",
         cleanLevel().object("Ledge", square(100, 0, 1), SQUARE_FACES, "bare").str(),
         {"Ledge: warning: its material \"bare\" has no texture " + warning}, {0, 1, 3, 6}},
        {"no_texture_symbol",
         cleanLevel().object(R"(Ledge||{"sft":["NO_TEXTURE"]})", square(100, 0, 1), SQUARE_FACES, "bare").str(),
         {}, {0, 0, 3, 6}},
        // Another symbol does not stop the sampling.
        {"other_symbol",
         cleanLevel().object(R"(Lava||{"sft":["ANIM"]})", square(100, 0, 1), SQUARE_FACES, "bare").str(),
         {"Lava: warning: its material \"bare\" has no texture " + warning}, {0, 1, 3, 6}},
        // A texture that is not there is its own error, not this warning too.
        {"texture_not_found",
         cleanLevel().object("Ledge", square(100, 0, 1), SQUARE_FACES, "missing").str(),
         {"Ledge: texture \"nothere.png\" is not found inside assets/textures/, assets/models/ or assets/models/textures/"}, {1, 0, 3, 6}},
    };
    // The material "bare" sets a colour but no map_Kd, while "missing" names a file that is not
    // written. That separates having no texture from having one that cannot be found.
    write("assets/models/fixture.mtl", PLAIN + "newmtl bare\nKa 0.2 0.2 0.2\nnewmtl missing\nmap_Kd nothere.png\n");
    for (const Case& c : cases)
        expectLint(c.name, c.obj, c.lines, c.tally);
}

// Names as written against what the model reader gives the game, each case
// on a clean level: an "o" name cut at white space, a line it skips, a name
// given twice, a change of material inside an object, and what it keeps
// whole ("g" names, a material changed between objects).
TEST_F(LevelLint, NamesTheGameGetsOtherwiseThanWrittenAreReported)
{
    // Kept as text and not as a writer, because the cases need raw lines such as an indented "o"
    // that are put straight after it.
    const std::string clean = cleanLevel().str();
    // The number of the first line after the clean level, provided that level ends in a line
    // break. Counting it keeps the expected line numbers right when cleanLevel changes its length.
    const int next = int(std::count(clean.begin(), clean.end(), '\n')) + 1;
    // The offset counts from the first line a case adds. An "o" line and the four lines of tri
    // make five, so a second block starts at offset 5 and a third at offset 10.
    const auto line = [&](int offset) { return "line " + std::to_string(next + offset) + ": "; };
    // Its face counts back from the last vertex, so the same text can be repeated after any number
    // of others and still means its own three vertices.
    const std::string tri = "v 100 0 0\nv 101 0 0\nv 100 0 1\nf -3 -2 -1\n"; // 4 lines
    // Losing this flag changes how the level plays, so the cases that lose it expect errors. The
    // plain name cut at a space loses no metadata and is just a warning.
    const std::string death = R"(||{"ft":["DEATH"]})";
    const std::string kept = R"(: its metadata is lost; write names without spaces)";
    struct Case {
        const char* name;
        std::string obj; // after the clean level
        std::vector<std::string> lines; // after "FILE: "
    };
    // In spaces_in_metadata the cut leaves {"ft": as the metadata. Those six characters are an
    // unfinished object, so a second entry follows, with the parser failing at column 7. The last
    // three cases expect nothing: a "g" name is kept whole, a material changed before the next "o"
    // splits no object, and a plain object has no metadata to lose.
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
    // The second material has a texture as well. Without one, the objects using it would add the
    // NO_TEXTURE warning to these cases.
    write("assets/models/fixture.mtl", PLAIN + "newmtl other\nmap_Kd plain.png\n");
    for (const Case& c : cases) {
        // Does the work of expectLint by hand, since these cases put their text after the clean
        // level and give no tally.
        const std::string level = write(std::string("assets/models/") + c.name + ".obj", clean + c.obj);
        const LintReport report = lintLevel(level);
        std::vector<std::string> expected;
        for (const std::string& entry : c.lines)
            expected.push_back(level + ": " + entry);
        EXPECT_EQ(problemLines(level, report), expected) << c.name;
        // The severity is read from the expected text: an entry without ": warning: " is an error,
        // and an empty list expects none. This ties the wording to the count of errors in the
        // report.
        const bool errors = std::any_of(c.lines.begin(), c.lines.end(),
                                        [](const std::string& entry) { return entry.find(": warning: ") == std::string::npos; });
        EXPECT_EQ(report.count(LintSeverity::Error) > 0, errors) << c.name;
    }
}

// Checkpoints count in file order, so the route must pass each one after the
// one before; each must be reachable, with a top under its centre for a
// respawn to stand on. The object at fault is named.
TEST_F(LevelLint, CheckpointsArePassedByTheRouteInFileOrder)
{
    // Added to an object's name. The entries show just the part before "||", so "Near" + flag is
    // reported as Near.
    const std::string flag = R"(||{"ft":["CHECKPOINT"]})";
    // Under the route (y 0.1), half a unit below the start's top.
    const auto near = square(0, 1, 0.5f, 1.5f);
    // The route runs along x 0 from z 0 to z 4, so it passes over near at z 1 first and over far
    // at z 3 after it. Larger y is lower, which puts both tops 1.4 below the route.
    const auto far = square(0, 3, 0.5f, 1.5f);
    struct Case {
        const char* name;
        std::string obj;
        std::vector<std::string> lines; // after "FILE: "
        Tally tally;
    };
    // Checkpoints are numbered as written, so with Far first, Near becomes checkpoint 2 and is
    // passed too early. Pit lies 3.9 below the route, out of reach. The Twin platforms merge into
    // one object, 3 in the tally and not 4, and span x -2.5 to -1.5 and 1.5 to 2.5, which leaves
    // the centre at x 0 empty. Their repeated name gives no entry of its own, as no other object
    // stands between them. The deadly one lies below Start, so the ground under the route stays
    // harmless.
    const Case cases[] = {
        {"in_order",
         cleanLevel().object("Near" + flag, near, SQUARE_FACES).object("Far" + flag, far, SQUARE_FACES).str(),
         {}, {0, 0, 4, 8}},
        {"out_of_order",
         cleanLevel().object("Far" + flag, far, SQUARE_FACES).object("Near" + flag, near, SQUARE_FACES).str(),
         {"Near: checkpoint 2 is passed by the route only before checkpoint 1 (Far): checkpoints count only in the "
          "order of the level file"}, {1, 0, 4, 8}},
        {"off_the_route",
         cleanLevel().object("Aside" + flag, square(20, 20, 1, 1.5f), SQUARE_FACES).str(),
         {"Aside: checkpoint 1 is not passed by the route: no route point or segment comes within reach above its top"}, {1, 0, 3, 6}},
        // Under the route, but deeper than a jump reaches from it.
        {"too_deep",
         cleanLevel().object("Pit" + flag, square(0, 2, 1, 4.0f), SQUARE_FACES).str(),
         {"Pit: checkpoint 1 is not passed by the route: no route point or segment comes within reach above its top"}, {1, 0, 3, 6}},
        // The model reader makes both platforms one object, whose centre
        // lies over neither: a respawn there would fall through.
        {"two_platforms_under_one_name",
         cleanLevel()
             .object("Twin" + flag, square(-2, 2, 0.5f, 1.5f), SQUARE_FACES)
             .object("Twin" + flag, square(2, 2, 0.5f, 1.5f), SQUARE_FACES)
             .str(),
         {"Twin: checkpoint 1 has nothing of its own under the centre of its bounding box (x 0, z 2) to stand a respawn "
          "on: a death after it goes to the respawn point (0, 0, 0); make each checkpoint one platform with a name of "
          "its own"}, {1, 0, 3, 8}},
        {"after_a_standable_one",
         cleanLevel()
             .object("Near" + flag, near, SQUARE_FACES)
             .object("Twin" + flag, square(-2, 3, 0.5f, 1.5f), SQUARE_FACES)
             .object("Twin" + flag, square(2, 3, 0.5f, 1.5f), SQUARE_FACES)
             .str(),
         {"Twin: checkpoint 2 has nothing of its own under the centre of its bounding box (x 0, z 3) to stand a respawn "
          "on: a death after it goes to checkpoint 1 (Near); make each checkpoint one platform with a name of its own"}, {1, 0, 4, 10}},
        {"deadly",
         cleanLevel().object(R"(Lava||{"ft":["CHECKPOINT","DEATH"]})", near, SQUARE_FACES).str(),
         {"Lava: checkpoint 1 is also flagged \"DEATH\": touching it kills, so a run never reaches it or any checkpoint "
          "after it"}, {1, 0, 3, 6}},
        {"no_route",
         ObjWriter()
             .raw("mtllib fixture.mtl")
             .object("Start", square(0, 0, 5), SQUARE_FACES)
             .object(R"(Goal||{"ft":["GOAL"]})", square(0, 30, 2), SQUARE_FACES)
             .object("Near" + flag, near, SQUARE_FACES)
             .str(),
         {"(level): warning: the level has no route (no object carries \"route\" in its metadata)",
          "(level): warning: 1 checkpoint but no route: their order cannot be checked, and a respawn there does not "
          "turn the view"}, {0, 2, 3, 6}},
    };
    // One library serves all the cases. It has to be there before the loop, or the report would
    // gain an entry for a library that is not found.
    write("assets/models/fixture.mtl", PLAIN);
    for (const Case& c : cases)
        expectLint(c.name, c.obj, c.lines, c.tally);
}

