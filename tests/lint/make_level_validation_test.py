#!/usr/bin/env python3
"""tools/make_level.py refuses, before writing, what velorun-lint would report:
every shipped course is clean, and one bad object per case added to the
first course is refused with its line."""

import os
import sys
import unittest

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(ROOT, "tools"))
import make_level  # noqa: E402


def crate(name, metadata=None, at=(300.0, 0.0, 0.0)):
    mesh = make_level.Mesh(name, "crate", metadata)
    make_level.cube(mesh, at, 1.0)
    return mesh


def flat(name):
    mesh = make_level.Mesh(name, "platform")
    mesh.positions += [(300.0, 0.0, 0.0), (301.0, 0.0, 0.0), (302.0, 0.0, 0.0)]
    mesh.texcoords += [(0.0, 0.0)] * 3
    mesh.normals += [(0.0, -1.0, 0.0)] * 3
    mesh.faces.append(((0, 0, 0), (1, 1, 1), (2, 2, 2)))
    return mesh


def ground(name, side):
    mesh = make_level.Mesh(name, "platform")
    mesh.positions += [(300.0, 9.0, 0.0), (300.0 + side, 9.0, 0.0), (300.0 + side, 9.0, side), (300.0, 9.0, side)]
    mesh.texcoords += [(0.0, 0.0)] * 4
    mesh.normals += [(0.0, -1.0, 0.0)] * 4
    mesh.faces += [((0, 0, 0), (1, 1, 1), (2, 2, 2)), ((0, 0, 0), (2, 2, 2), (3, 3, 3))]
    return mesh


class MakeLevelValidation(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.course = make_level.build_course()

    def test_shipped_courses_are_clean(self):
        for course in make_level.COURSES:
            with self.subTest(course.stem):
                meshes = self.course if course is make_level.LEVEL else course.build()
                self.assertEqual(make_level.validate_level(meshes, ROOT, course), [])

    def test_each_bad_object_is_refused_with_its_line(self):
        cases = [
            (crate("Long", {"ft": ["DEATH"], "pad": "x" * 1024}), "Long: the name is 1055 bytes long; names must be at most 1023 bytes"),
            (crate("Spaced", {"ft": ["DEATH"], "note": "a b"}), "Spaced: the name holds white space, where the model reader ends it"),
            (crate("Lower", {"ft": ["death"]}), 'Lower: unknown flag "death"'),
            (crate("Sparkle", {"sft": ["SPARKLE"]}), 'Sparkle: shader symbol "SPARKLE" is not used by the material shaders'),
            (crate("NotIdentifier", {"sft": ["A-B"]}), 'NotIdentifier: shader symbol "A-B" is not used by the material shaders'),
            (make_level.Mesh("Beacon", "beacon"), "Beacon: material beacon has no texture and the shader symbols lack NO_TEXTURE"),
            (flat("Flat"), "Flat: a triangle has no area ((300.0, 0.0, 0.0), (301.0, 0.0, 0.0), (302.0, 0.0, 0.0))"),
            (ground("Ground", 1001.0), "Ground: a triangle side is 1416 units long; static triangles may be at most 1000"),
        ]
        for mesh, line in cases:
            with self.subTest(mesh.name.split("||")[0]):
                self.assertEqual(make_level.validate_level(self.course + [mesh], ROOT), [line])

    def test_level_wide_problems(self):
        without_goal = [m for m in self.course if '"GOAL"' not in m.name]
        self.assertIn('(level): no object is flagged "GOAL"', make_level.validate_level(without_goal, ROOT))
        deadly_start = [m for m in self.course if not m.name.startswith("Start")]
        problems = make_level.validate_level(deadly_start, ROOT)
        self.assertIn("(level): the level has no route", problems)
        self.assertTrue(any(p.startswith("(level): the ground under the spawn point (0.0, -10.0, 0.0) is Lava") for p in problems), problems)


if __name__ == "__main__":
    unittest.main()
