#!/usr/bin/env python3
"""The headless programs (velorun-sim, velorun-lint, velorun-board) load no
window, GL, font or sound library: `ldd` on each must name none of them. A
library still linked for a known reason is listed in PENDING and allowed; one
listed there that is no longer linked fails too, so that the list only
shrinks.

    headless_links_test.py PROGRAM...
"""
import subprocess
import sys

FORBIDDEN = ["libGL.", "libGLX", "libGLEW", "libOpenGL", "libGLdispatch", "libglfw", "libfreetype", "libopenal"]
PENDING = set()


def main(programs):
    failures = []
    for program in programs:
        listing = subprocess.run(["ldd", program], capture_output=True, text=True, check=True).stdout
        loaded = {name for name in FORBIDDEN if any(line.strip().startswith(name) for line in listing.splitlines())}
        for name in sorted(loaded - PENDING):
            failures.append(f"{program} loads {name}")
        for name in sorted(PENDING - loaded):
            failures.append(f"{program} no longer loads {name}: drop it from PENDING")
    for failure in failures:
        print(failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
