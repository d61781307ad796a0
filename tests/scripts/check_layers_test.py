#!/usr/bin/env python3
"""scripts/check-layers passes on the tree as it is and fails on each planted
include that points up or sideways, naming the file and line; an include of
the layer's own or a lower layer's header stays allowed."""
import os
import shutil
import subprocess
import sys
import tempfile

ROOT = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", ".."))
CHECK = os.path.join(ROOT, "scripts", "check-layers")

# (file to plant in, include line, the fault line expected, or None when allowed)
CASES = [
    ("src/framework/Clock.cpp", '#include "app/Settings.h"',
     "src/framework/Clock.cpp:1: framework includes higher layer app: app/Settings.h"),
    ("src/physics/Player.cpp", '#include <run/RunFile.h>',
     "src/physics/Player.cpp:1: physics includes higher layer run: run/RunFile.h"),
    ("src/level/LevelFile.cpp", '#include "world/World.h"',
     "src/level/LevelFile.cpp:1: level includes peer layer world: world/World.h"),
    ("src/run/Tick.cpp", '#include "LintApp.h"',
     "src/run/Tick.cpp:1: run includes higher layer tools/lint: LintApp.h"),
    ("tools/sim/Autopilot.cpp", '#include "LintApp.h"',
     "tools/sim/Autopilot.cpp:1: tools/sim includes peer layer tools/lint: LintApp.h"),
    # The level checks are the level layer's: the game and both tools reach them.
    ("tools/sim/Autopilot.cpp", '#include "LevelLint.h"', None),
    ("src/run/Tick.cpp", '#include "physics/Player.h"', None),
    ("tools/lint/LintApp.cpp", '#include "run/RunFile.h"', None),
]


def run_check(root):
    result = subprocess.run([sys.executable, CHECK, "--root", root], capture_output=True, text=True)
    return result.returncode, result.stdout


def main():
    failures = []
    code, out = run_check(ROOT)
    if code != 0:
        failures.append(f"the tree itself fails the check:\n{out}")
    with tempfile.TemporaryDirectory() as temp:
        for path, include, expected in CASES:
            copy = os.path.join(temp, "tree")
            shutil.rmtree(copy, ignore_errors=True)
            for top in ("src", "tools"):
                shutil.copytree(os.path.join(ROOT, top), os.path.join(copy, top))
            planted = os.path.join(copy, path)
            with open(planted, encoding="utf-8") as source:
                text = source.read()
            with open(planted, "w", encoding="utf-8") as source:
                source.write(include + "\n" + text)
            code, out = run_check(copy)
            if expected is None and code != 0:
                failures.append(f"{path} with {include}: refused, should pass:\n{out}")
            if expected is not None and (code != 1 or expected not in out.splitlines()):
                failures.append(f"{path} with {include}: exit {code}, expected the line\n  {expected}\ngot:\n{out}")
    for failure in failures:
        print(failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
