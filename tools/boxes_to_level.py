#!/usr/bin/env python3
"""Builds a Velorun level from a text list of boxes: BOXES -> LEVEL.obj and
LEVEL.mtl beside it, for a level maker's first course or a quick test level.

    python3 tools/boxes_to_level.py course.boxes assets/models/course.obj

The box file, one statement a line ('#' starts a comment):

    up -y                          which way is up in this file: -y (the game's own,
                                   the default) or +y (most modelling tools)
    material NAME R G B [TEXTURE]  ambient colour 0..1 and an optional texture file
                                   (looked for in assets/textures/ as the game does)
    box NAME X0 Y0 Z0 X1 Y1 Z1 [FLAG ...] [mat=NAME] [sft=SYMBOL,...]
                                   a box between two opposite corners; FLAGs are the
                                   game's (DEATH, GOAL, IS_VULN, IS_DYNAMIC, NO_COLL,
                                   CHECKPOINT); without mat= the first material (or a
                                   grey one) is used
    route X Y Z                    the next route point (the player's centre where it
                                   stands: 0.9 above the surface), carried by the
                                   first box

Faces are wound as the shipped courses' are (counter-clockwise seen from
outside, normals outward), textures tile every 4 units, and an object whose
material has no texture is given the NO_TEXTURE symbol. Python 3 standard
library only; the meshes and files are written by tools/make_level.py's own
code. See docs/level-format.md, "Building a level from boxes".
"""

import argparse
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import make_level  # noqa: E402

HEADER = "written by tools/boxes_to_level.py from %s"
DEFAULT_MATERIAL = ("grey", (0.5, 0.5, 0.5), (0.2, 0.2, 0.2), 16.0, None)


class BoxFileError(Exception):
    pass


def numbers(words, count, line, what):
    if len(words) < count:
        raise BoxFileError("line %d: %s needs %d numbers" % (line, what, count))
    try:
        values = [float(word) for word in words[:count]]
    except ValueError:
        raise BoxFileError("line %d: %s: %r is not a number" % (line, what, next(w for w in words[:count] if not is_number(w))))
    if any(value != value or value in (float("inf"), float("-inf")) for value in values):
        raise BoxFileError("line %d: %s: the numbers must be finite" % (line, what))
    return values


def is_number(word):
    try:
        float(word)
        return True
    except ValueError:
        return False


def read_boxes(text):
    """(materials, boxes, route) of a box file, in game coordinates (+y down)."""
    down = 1.0  # y of the file times this is the game's y
    materials = []
    boxes = []  # (name, lo, hi, flags, material name or None, symbols, line)
    route = []
    names = {}
    for number, raw in enumerate(text.splitlines(), 1):
        words = raw.split("#", 1)[0].split()
        if not words:
            continue
        keyword, rest = words[0], words[1:]
        if keyword == "up":
            if rest not in (["-y"], ["+y"]):
                raise BoxFileError("line %d: up is -y or +y" % number)
            if boxes or route:
                raise BoxFileError("line %d: up comes before any box or route point" % number)
            down = 1.0 if rest == ["-y"] else -1.0
        elif keyword == "material":
            if not rest or len(rest) not in (4, 5):
                raise BoxFileError("line %d: material NAME R G B [TEXTURE]" % number)
            colour = numbers(rest[1:4], 3, number, "material " + rest[0])
            if any(c < 0.0 or c > 1.0 for c in colour):
                raise BoxFileError("line %d: material %s: colours are from 0 to 1" % (number, rest[0]))
            if any(m[0] == rest[0] for m in materials):
                raise BoxFileError("line %d: material %s is given before" % (number, rest[0]))
            materials.append((rest[0], tuple(colour), (0.2, 0.2, 0.2), 16.0, rest[4] if len(rest) == 5 else None))
        elif keyword == "box":
            if not rest:
                raise BoxFileError("line %d: box NAME X0 Y0 Z0 X1 Y1 Z1 [FLAG ...]" % number)
            name = rest[0]
            if "||" in name:
                raise BoxFileError("line %d: box %s: a name may not hold '||'" % (number, name))
            if name in names:
                raise BoxFileError("line %d: box %s is given before, on line %d: the model reader would make them one object" % (number, name, names[name]))
            names[name] = number
            corners = numbers(rest[1:7], 6, number, "box " + name)
            a = (corners[0], corners[1] * down, corners[2])
            b = (corners[3], corners[4] * down, corners[5])
            lo = tuple(min(p, q) for p, q in zip(a, b))
            hi = tuple(max(p, q) for p, q in zip(a, b))
            if any(h - l <= 0.0 for l, h in zip(lo, hi)):
                raise BoxFileError("line %d: box %s has no volume" % (number, name))
            flags, material, symbols = [], None, []
            for word in rest[7:]:
                if word.startswith("mat="):
                    material = word[4:]
                elif word.startswith("sft="):
                    symbols += [s for s in word[4:].split(",") if s]
                elif word in make_level.KNOWN_FLAGS:
                    flags.append(word)
                else:
                    raise BoxFileError("line %d: box %s: %r is not a flag (%s), mat=NAME or sft=SYMBOL" % (number, name, word, ", ".join(make_level.KNOWN_FLAGS)))
            boxes.append((name, lo, hi, flags, material, symbols, number))
        elif keyword == "route":
            point = numbers(rest, 3, number, "route")
            if len(rest) != 3:
                raise BoxFileError("line %d: route X Y Z" % number)
            route.append([point[0], point[1] * down, point[2]])
        else:
            raise BoxFileError("line %d: %r is not up, material, box or route" % (number, keyword))
    if not boxes:
        raise BoxFileError("no box")
    if len(route) == 1:
        raise BoxFileError("a route has at least two points")
    materials = materials or [DEFAULT_MATERIAL]
    known = {m[0]: m for m in materials}
    for name, _, _, _, material, _, number in boxes:
        if material is not None and material not in known:
            raise BoxFileError("line %d: box %s: no material %s" % (number, name, material))
    return materials, boxes, route


def compact_number(value):
    """As the OBJ text writes it: 18 rather than 18.0."""
    rounded = float(make_level.number(value))
    return int(rounded) if rounded.is_integer() else rounded


def build_meshes(materials, boxes, route):
    textured = {m[0]: m[4] is not None for m in materials}
    meshes = []
    for index, (name, lo, hi, flags, material, symbols, _) in enumerate(boxes):
        material = material or materials[0][0]
        symbols = list(symbols)
        # Untextured, the shader would sample whatever texture was drawn last.
        if not textured[material] and "NO_TEXTURE" not in symbols:
            symbols.append("NO_TEXTURE")
        metadata = {}
        if flags:
            metadata["ft"] = flags
        if symbols:
            metadata["sft"] = symbols
        if index == 0 and route:
            metadata["route"] = [[compact_number(c) for c in p] for p in route]
        mesh = make_level.Mesh(name, material, metadata or None)
        make_level.box(mesh, lo, hi, make_level.TILE)
        meshes.append(mesh)
    return meshes


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("boxes", help="the box file")
    parser.add_argument("level", help="the OBJ file to write (its .mtl is written beside it)")
    args = parser.parse_args()
    if not args.level.lower().endswith(".obj"):
        parser.error("the level is an OBJ file: its name ends in .obj")
    try:
        with open(args.boxes, encoding="utf-8") as source:
            text = source.read()
    except (OSError, UnicodeDecodeError) as error:
        print("boxes_to_level: %s: %s" % (args.boxes, error), file=sys.stderr)
        return 2
    try:
        materials, boxes, route = read_boxes(text)
    except BoxFileError as error:
        print("boxes_to_level: %s: %s" % (args.boxes, error), file=sys.stderr)
        return 1
    meshes = build_meshes(materials, boxes, route)
    stem = os.path.splitext(os.path.basename(args.level))[0]
    header = HEADER % os.path.basename(args.boxes)
    folder = os.path.dirname(os.path.abspath(args.level))
    os.makedirs(folder, exist_ok=True)
    outputs = [(args.level, make_level.write_obj(meshes, stem, header)),
               (os.path.join(folder, stem + ".mtl"), make_level.write_mtl(materials, header))]
    for path, content in outputs:
        with open(path, "w", encoding="utf-8", newline="\n") as out:
            out.write(content)
    print("boxes_to_level: %d boxes, %d triangles, in %s" % (len(meshes), sum(m.triangle_count() for m in meshes), args.level))
    return 0


if __name__ == "__main__":
    sys.exit(main())
