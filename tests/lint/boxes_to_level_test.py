#!/usr/bin/env python3
"""tools/boxes_to_level.py: a course from a box list lints clean and the
autopilot finishes it; "up +y" gives the same level as the game's own -y;
faces face outward; a bad box file is refused naming its line.

    boxes_to_level_test.py VELORUN_LINT VELORUN_SIM"""

import os
import subprocess
import sys
import tempfile
import unittest

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
TOOL = os.path.join(ROOT, "tools", "boxes_to_level.py")
LINT, SIM = None, None

# Ground under the spawn, a checkpoint, the goal and a lava floor, +y up.
COURSE = """# a first course
up +y
material stone 0.45 0.45 0.5
material lava 0.9 0.3 0.1
box Start -6 -2 -6 6 -1 20
box Ledge -4 -2 30 4 -1 44 CHECKPOINT
box Goal -4 -2 54 4 -1 62 GOAL
box Lava -40 -5 -40 40 -4 100 DEATH mat=lava sft=ANIM
route 0 -0.1 0
route 0 -0.1 18
route 0 -0.1 37
route 0 -0.1 58
"""


def game_up(text):
    """The same course written with the game's own -y up."""
    lines = []
    for line in text.splitlines():
        words = line.split()
        if words[:1] == ["up"]:
            line = "up -y"
        elif words[:1] == ["box"]:
            line = " ".join(words[:2] + [words[2], str(-float(words[3])), words[4], words[5], str(-float(words[6])), words[7]] + words[8:])
        elif words[:1] == ["route"]:
            line = " ".join([words[0], words[1], str(-float(words[2])), words[3]])
        lines.append(line)
    return "\n".join(lines) + "\n"


class BoxesToLevel(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory()
        self.models = os.path.join(self.folder.name, "assets", "models")
        os.makedirs(self.models)

    def tearDown(self):
        self.folder.cleanup()

    def build(self, text, stem="course"):
        boxes = os.path.join(self.folder.name, stem + ".boxes")
        with open(boxes, "w") as out:
            out.write(text)
        level = os.path.join(self.models, stem + ".obj")
        done = subprocess.run([sys.executable, TOOL, boxes, level], capture_output=True, text=True, timeout=60)
        return done, level

    def test_the_course_lints_clean_and_the_autopilot_finishes_it(self):
        done, level = self.build(COURSE)
        self.assertEqual(done.returncode, 0, done.stderr)
        lint = subprocess.run([LINT, level], capture_output=True, text=True, timeout=60)
        self.assertEqual((lint.returncode, lint.stdout), (0, level + ": no problems in 4 objects (48 triangles)\n"))
        sim = subprocess.run([SIM, level, "--autopilot"], capture_output=True, text=True, timeout=60)
        self.assertEqual(sim.returncode, 0, sim.stdout + sim.stderr)
        self.assertIn("deaths 0", sim.stdout)
        self.assertIn("checkpoints 1 of 1", sim.stdout)

    def test_up_plus_y_is_the_games_level_mirrored_in_y(self):
        plus, _ = self.build(COURSE, "plus")
        minus, _ = self.build(game_up(COURSE), "minus")
        self.assertEqual((plus.returncode, minus.returncode), (0, 0), plus.stderr + minus.stderr)

        def body(stem):
            with open(os.path.join(self.models, stem + ".obj")) as obj:
                return obj.read().splitlines()[2:]  # after the header and the mtllib line
        self.assertEqual(body("plus"), body("minus"))

    def test_faces_wind_counter_clockwise_seen_from_outside(self):
        done, level = self.build(COURSE)
        self.assertEqual(done.returncode, 0, done.stderr)
        positions, normals, objects = [], [], {}
        with open(level) as obj:
            for line in obj:
                words = line.split()
                if words[:1] == ["o"]:
                    name = words[1].split("||")[0]
                    objects[name] = []
                elif words[:1] == ["v"]:
                    positions.append(tuple(map(float, words[1:4])))
                elif words[:1] == ["vn"]:
                    normals.append(tuple(map(float, words[1:4])))
                elif words[:1] == ["f"]:
                    corners = [tuple(int(i) for i in corner.split("/")) for corner in words[1:]]
                    objects[name].append(corners)
        for name, faces in objects.items():
            corners = [positions[c[0] - 1] for face in faces for c in face]
            centre = [sum(p[i] for p in corners) / len(corners) for i in range(3)]
            for face in faces:
                a, b, c = (positions[corner[0] - 1] for corner in face)
                u, v = [b[i] - a[i] for i in range(3)], [c[i] - a[i] for i in range(3)]
                turn = (u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0])
                outward = [a[i] - centre[i] for i in range(3)]
                normal = normals[face[0][2] - 1]
                with self.subTest(name=name, face=face):
                    self.assertGreater(sum(turn[i] * outward[i] for i in range(3)), 0.0)
                    self.assertGreater(sum(turn[i] * normal[i] for i in range(3)), 0.0)

    def test_a_bad_box_file_is_refused_naming_its_line(self):
        cases = [
            ("box A 0 0 0 1 x 1\n", "line 1: box A: 'x' is not a number"),
            ("box A 0 0 0 1 1 1 Death\n", "line 1: box A: 'Death' is not a flag"),
            ("box A 0 0 0 1 1 1\n\nbox A 2 0 0 3 1 1\n", "line 3: box A is given before, on line 1"),
            ("box A 0 0 0 1 0 1\n", "line 1: box A has no volume"),
            ("box A 0 0 0 1 1 1 mat=wood\n", "line 1: box A: no material wood"),
            ("box A 0 0 0 1 1 1\nup +y\n", "line 2: up comes before any box or route point"),
            ("cube A 0 0 0 1 1 1\n", "line 1: 'cube' is not up, material, box or route"),
        ]
        for text, message in cases:
            with self.subTest(message):
                done, level = self.build(text, "bad")
                self.assertEqual(done.returncode, 1)
                self.assertIn(": " + message, done.stderr)
                self.assertFalse(os.path.exists(level))


if __name__ == "__main__":
    LINT, SIM = sys.argv[1], sys.argv[2]
    unittest.main(argv=sys.argv[:1])
