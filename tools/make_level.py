#!/usr/bin/env python3
"""Builds the shipped courses: for each, assets/models/NAME.obj, NAME.mtl and
its textures in assets/textures/ (PNG, plus one DXT1 DDS for the first
course), and the list of courses, assets/models/courses.json, easy to hard.

Python 3 standard library only, and deterministic: running it again writes the
same bytes. `make_level.py --check` rebuilds into a temporary folder and fails
when the committed files differ.

`make_level.py --scale N --out FOLDER [--seed S]` writes a big course for
measuring how the game copes with size: N varied copies of the course side by
side (the first one is the shipped course where the player spawns), with
their own textures, as FOLDER/assets/models/level.obj and the rest of an asset
tree. Such levels are for a temporary folder, never for the project.

World conventions every course is built around: +Y is down (gravity 45 u/s^2),
the player spawns at (0, -10, 0) and respawns at (0, 0, 0), the death plane is
y = 10. The player capsule is 1.8 tall (centre 0.9 above its feet), a jump is a
velocity change of 15 up (apex 2.5, 0.67 s in the air on the flat) and strafing
accelerates at 100 u/s^2 on the ground and in the air, with no speed cap.
"""

import argparse
import filecmp
import json
import math
import os
import random
import re
import struct
import sys
import tempfile
import zlib

# --- Course tunables (world units) -------------------------------------------

PLAYER_CENTRE_ABOVE_FEET = 0.9  # capsule half-height 0.65 + radius 0.25
PILLAR_BOTTOM_Y = 7.0  # platforms are pillars standing in the lava
LAVA_Y = 6.0  # deadly floor, above the death plane at y = 10
LAVA_CELL = 4.0  # grid spacing of the lava mesh (the ANIM shader may wave it)
LAVA_MIN = (-40.0, -40.0)  # x, z
LAVA_MAX = (100.0, 200.0)
TILE = 4.0  # one platform texture tile per 4 x 4 units
CRATE_SIZE = 1.5
CRUSHER_SIZE = 4.0
SURFACE_GAP = 0.01  # dynamic boxes start this far above what they rest on

# --- Small vector helpers -----------------------------------------------------


def add(a, b):
    return (a[0] + b[0], a[1] + b[1], a[2] + b[2])


def sub(a, b):
    return (a[0] - b[0], a[1] - b[1], a[2] - b[2])


def scale(a, s):
    return (a[0] * s, a[1] * s, a[2] * s)


def cross(a, b):
    return (a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0])


def dot(a, b):
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]


def normalize(a):
    length = math.sqrt(dot(a, a))
    return scale(a, 1.0 / length)


UP = (0.0, -1.0, 0.0)


def right_of(direction):
    """The player's strafe-right for a level view along `direction` (x, z)."""
    return (direction[2], 0.0, -direction[0])


# --- Meshes -----------------------------------------------------------------------


class Mesh:
    """One level object: triangles with a normal and a texture coordinate per
    corner. Polygons are added as convex fans, wound so that their normal
    faces `outward`."""

    def __init__(self, name, material, metadata=None):
        self.name = name if metadata is None else name + "||" + compact_json(metadata)
        self.material = material
        self.positions = []
        self.texcoords = []
        self.normals = []
        self.faces = []  # triples of (position, texcoord, normal) indices

    def polygon(self, points, uvs, outward, normals=None):
        normal = normalize(cross(sub(points[1], points[0]), sub(points[2], points[0])))
        if dot(normal, outward) < 0:
            points, uvs = points[::-1], uvs[::-1]
            normals = normals[::-1] if normals else None
            normal = scale(normal, -1.0)
        corners = []
        for i, (point, uv) in enumerate(zip(points, uvs)):
            self.positions.append(point)
            self.texcoords.append(uv)
            self.normals.append(normals[i] if normals else normal)
            n = len(self.positions) - 1
            corners.append((n, n, n))
        for i in range(1, len(corners) - 1):
            self.faces.append((corners[0], corners[i], corners[i + 1]))

    def triangle_count(self):
        return len(self.faces)


def compact_json(value):
    return json.dumps(value, separators=(",", ":"), sort_keys=False)


def profile_solid(mesh, origin, direction, width, profile, bottom=PILLAR_BOTTOM_Y, tile=TILE, uv_offset=(0.0, 0.0)):
    """A solid standing on `bottom`: its top follows `profile`, a list of
    (distance along `direction`, top y) points, and it is `width` wide across.
    Boxes, ramps and platforms with a ramp attached are all made this way, so
    one object can hold a flat part and a slope without a seam between meshes.
    Top texture coordinates run along the direction (image up = forward)."""
    d = (direction[0], 0.0, direction[1])
    r = right_of(d)
    half = width / 2.0

    def at(s, t, y):
        return (origin[0] + d[0] * s + r[0] * t, y, origin[2] + d[2] * s + r[2] * t)

    s_first, s_last = profile[0][0], profile[-1][0]
    along1 = 0.0
    for (s0, y0), (s1, y1) in zip(profile, profile[1:]):
        # Top strip. Texture coordinates follow the slope's true length so
        # tiles stay square on a ramp.
        along0, along1 = along1, along1 + math.hypot(s1 - s0, y1 - y0)
        mesh.polygon(
            [at(s0, -half, y0), at(s1, -half, y1), at(s1, half, y1), at(s0, half, y0)],
            [
                (uv_offset[0], uv_offset[1] + along0 / tile),
                (uv_offset[0], uv_offset[1] + along1 / tile),
                (uv_offset[0] + width / tile, uv_offset[1] + along1 / tile),
                (uv_offset[0] + width / tile, uv_offset[1] + along0 / tile),
            ],
            UP,
        )
        # The two side walls under this strip.
        for t, outward in ((-half, scale(r, -1.0)), (half, r)):
            mesh.polygon(
                [at(s0, t, y0), at(s1, t, y1), at(s1, t, bottom), at(s0, t, bottom)],
                [(s0 / tile, -y0 / tile), (s1 / tile, -y1 / tile), (s1 / tile, -bottom / tile), (s0 / tile, -bottom / tile)],
                outward,
            )
    # End walls and the bottom.
    for s, y, outward in ((s_first, profile[0][1], scale(d, -1.0)), (s_last, profile[-1][1], d)):
        mesh.polygon(
            [at(s, -half, y), at(s, half, y), at(s, half, bottom), at(s, -half, bottom)],
            [(0.0, -y / tile), (width / tile, -y / tile), (width / tile, -bottom / tile), (0.0, -bottom / tile)],
            outward,
        )
    mesh.polygon(
        [at(s_first, -half, bottom), at(s_last, -half, bottom), at(s_last, half, bottom), at(s_first, half, bottom)],
        [(0.0, 0.0), (1.0, 0.0), (1.0, 1.0), (0.0, 1.0)],
        scale(UP, -1.0),
    )


def box(mesh, lo, hi, tile=None):
    """Axis-aligned box from corner `lo` to corner `hi`. Without `tile` every
    face shows its whole texture once (crates); with it, world-scaled."""
    (x0, y0, z0), (x1, y1, z1) = lo, hi

    def uv(a, b, span_a, span_b):
        if tile is None:
            return [(0.0, 0.0), (1.0, 0.0), (1.0, 1.0), (0.0, 1.0)]
        return [(a / tile, b / tile), ((a + span_a) / tile, b / tile), ((a + span_a) / tile, (b + span_b) / tile), (a / tile, (b + span_b) / tile)]

    dx, dy, dz = x1 - x0, y1 - y0, z1 - z0
    # Each face: corners in order (u, v) = (0,0), (1,0), (1,1), (0,1); v grows up (-y).
    mesh.polygon([(x0, y1, z1), (x1, y1, z1), (x1, y0, z1), (x0, y0, z1)], uv(x0, -y1, dx, dy), (0, 0, 1))
    mesh.polygon([(x1, y1, z0), (x0, y1, z0), (x0, y0, z0), (x1, y0, z0)], uv(x0, -y1, dx, dy), (0, 0, -1))
    mesh.polygon([(x1, y1, z1), (x1, y1, z0), (x1, y0, z0), (x1, y0, z1)], uv(z0, -y1, dz, dy), (1, 0, 0))
    mesh.polygon([(x0, y1, z0), (x0, y1, z1), (x0, y0, z1), (x0, y0, z0)], uv(z0, -y1, dz, dy), (-1, 0, 0))
    mesh.polygon([(x0, y0, z0), (x1, y0, z0), (x1, y0, z1), (x0, y0, z1)], uv(x0, z0, dx, dz), UP)
    mesh.polygon([(x0, y1, z1), (x1, y1, z1), (x1, y1, z0), (x0, y1, z0)], uv(x0, z0, dx, dz), (0, 1, 0))


def cube(mesh, centre, size, tile=None):
    h = size / 2.0
    box(mesh, sub(centre, (h, h, h)), add(centre, (h, h, h)), tile)


def lava_grid(mesh, lo=LAVA_MIN, hi=LAVA_MAX, y=LAVA_Y):
    """The deadly floor: a grid of LAVA_CELL squares from `lo` to `hi` (x, z)."""
    nx = int((hi[0] - lo[0]) / LAVA_CELL)
    nz = int((hi[1] - lo[1]) / LAVA_CELL)
    for i in range(nx):
        for j in range(nz):
            x0 = lo[0] + i * LAVA_CELL
            z0 = lo[1] + j * LAVA_CELL
            x1, z1 = x0 + LAVA_CELL, z0 + LAVA_CELL
            mesh.polygon(
                [(x0, y, z0), (x1, y, z0), (x1, y, z1), (x0, y, z1)],
                [(x0 / 8.0, z0 / 8.0), (x1 / 8.0, z0 / 8.0), (x1 / 8.0, z1 / 8.0), (x0 / 8.0, z1 / 8.0)],
                UP,
            )


def sphere(mesh, centre, radius, segments=64, rings=32):
    """A UV sphere with smooth normals; the seam and the poles get their own
    corners so the texture wraps cleanly."""

    def point(i, j):
        theta = math.pi * j / rings  # 0 at the top (-y)
        phi = 2.0 * math.pi * i / segments
        n = (math.sin(theta) * math.cos(phi), -math.cos(theta), math.sin(theta) * math.sin(phi))
        return add(centre, scale(n, radius)), n, (i / segments, 1.0 - j / rings)

    for j in range(rings):
        for i in range(segments):
            corners = [point(i, j), point(i + 1, j), point(i + 1, j + 1), point(i, j + 1)]
            if j == 0:
                corners = [point(i + 0.5, j), corners[2], corners[3]]
            elif j == rings - 1:
                corners = [corners[0], corners[1], point(i + 0.5, j + 1)]
            positions = [c[0] for c in corners]
            outward = normalize(sub(scale(add(positions[0], add(positions[1], positions[2])), 1.0 / 3.0), centre))
            mesh.polygon(positions, [c[2] for c in corners], outward, [c[1] for c in corners])


# --- Course pieces ------------------------------------------------------------------
# Every course is built from these, so that a start, a platform, a crusher or
# a goal is the same thing wherever it stands.


# A checkpoint is one platform of its own: a death after it respawns on its
# top, at the centre of its bounds, the view along the route's segment nearest
# there (the first of two as near). Where the route turns on a checkpoint, its
# point stands a little short of the centre, so that the segment leaving it
# passes over the centre and the view faces the way on.
CHECKPOINT = {"ft": ["CHECKPOINT"]}


def standing(x, top, z):
    """Player centre when standing at (x, z) on a surface whose top is `top`."""
    return [x, round(top - PLAYER_CENTRE_ABOVE_FEET, 3), z]


def platform(meshes, name, centre_x, centre_z, size_x, size_z, top, material="platform", metadata=None):
    """A flat pillar standing in the lava, its texture running along +z."""
    mesh = Mesh(name, material, metadata)
    profile_solid(mesh, (centre_x, 0.0, centre_z - size_z / 2.0), (0.0, 1.0), size_x, [(0.0, top), (size_z, top)])
    meshes.append(mesh)
    return mesh


def ramp(meshes, name, origin, direction, width, profile, material="ramp"):
    mesh = Mesh(name, material)
    profile_solid(mesh, origin, direction, width, profile)
    meshes.append(mesh)
    return mesh


def start_area(meshes):
    """The start: wide, directly under the spawn and the respawn point; its
    top is 0.1 below the respawned capsule's feet, so a respawn lands at once.
    A gate of bright posts at its far edge frames the way out. The route rides
    on the start (the game ignores it): see `carry_route`."""
    start = Mesh("Start", "start")
    profile_solid(start, (0.0, 0.0, -8.0), (0.0, 1.0), 16.0, [(0.0, 1.0), (16.0, 1.0)], tile=16.0)
    meshes.append(start)
    gate = Mesh("Start_gate", "beacon", {"sft": ["NO_TEXTURE"]})
    # Low enough to look over while falling from the spawn, high enough to
    # run under.
    box(gate, (-7.5, -5.0, 6.5), (-6.5, 1.0, 7.5))
    box(gate, (6.5, -5.0, 6.5), (7.5, 1.0, 7.5))
    box(gate, (-7.5, -6.0, 6.5), (7.5, -5.0, 7.5))
    meshes.append(gate)
    return start


def carry_route(start, route):
    start.name = "Start||" + compact_json({"route": route})


def crusher(meshes, name, x, z):
    """A deadly block that drops through a gap into the lava. It is
    vulnerable too, so touching the lava puts it back on top and it falls
    again, about every 1.2 s, for as long as the game runs."""
    mesh = Mesh(name, "hazard", {"ft": ["DEATH", "IS_DYNAMIC", "IS_VULN"]})
    cube(mesh, (x, -28.0, z), CRUSHER_SIZE)
    meshes.append(mesh)
    return mesh


def goal_area(meshes, x, z, size, top):
    """The chequered goal platform (its far side along +z) under an arch, and a
    blob hanging high above it: the landmark that shows from the spawn where
    the run ends."""
    platform(meshes, "Goal", x, z, size, size, top, material="goal", metadata={"ft": ["GOAL"]})
    half, far = size / 2.0, z + size / 2.0
    arch = Mesh("Goal_arch", "arch", {"sft": ["PROC"]})
    box(arch, (x - half, top - 10.0, far - 3.0), (x - half + 2.0, top, far - 1.0), tile=TILE)
    box(arch, (x + half - 2.0, top - 10.0, far - 3.0), (x + half, top, far - 1.0), tile=TILE)
    box(arch, (x - half, top - 12.0, far - 3.0), (x + half, top - 10.0, far - 1.0), tile=TILE)
    meshes.append(arch)
    blob = Mesh("Beacon_blob", "blob", {"sft": ["BLOBBY"]})
    sphere(blob, (x, top - 22.0, z), 5.0)
    meshes.append(blob)


def deadly_floor(meshes, lo, hi, name="Lava_floor"):
    lava = Mesh(name, "lava", {"ft": ["DEATH"], "sft": ["ANIM"]})
    lava_grid(lava, lo, hi)
    meshes.append(lava)


# --- The courses ---------------------------------------------------------------------


def build_course():
    """The first course made: two short gaps, a ramp, crates, a crusher, a
    long slide into a long jump. Three platforms are checkpoints, no more
    than about 5 s of the route apart (see CHECKPOINT)."""
    meshes = []
    start = start_area(meshes)
    route = [standing(0, 1.0, 0)]

    # First stretch: short gaps straight ahead, the forgiving part.
    platform(meshes, "Step_1", 0, 20, 8, 16, 1.0)  # gap 4
    route.append(standing(0, 1.0, 20))
    platform(meshes, "Step_2", 0, 40, 12, 12, 0.0)  # gap 6, one unit up
    route.append(standing(0, 0.0, 40))

    # Turn right (+x): a landing with a ramp up to a high platform.
    ramp(meshes, "Ramp_up", (12.0, 0.0, 40.0), (1.0, 0.0), 8.0, [(0.0, 0.0), (16.0, 0.0), (32.0, -4.0)])  # gap 6 from Step_2
    route.append(standing(20, 0.0, 40))
    route.append(standing(43, -3.75, 40))
    platform(meshes, "High_deck", 58, 40, 12, 12, -4.0, metadata=CHECKPOINT)  # gap 8 off the ramp's lip
    route.append(standing(58, -4.0, 38))

    # Turn left (+z) over longer gaps.
    platform(meshes, "Island", 58, 62, 8, 8, -3.0)  # gap 12, one unit down
    route.append(standing(58, -3.0, 62))
    # Its centre, where a death after it respawns, is clear of the crates.
    platform(meshes, "Crate_deck", 58, 84, 20, 16, -3.0, metadata=CHECKPOINT)  # gap 10
    # The route keeps to the left of the crusher's lane (x 56..60), so a run
    # that follows it needs no timing; going straight through is the gamble.
    route.append(standing(54, -3.0, 84))

    # Crates along the deck's sides, where a player swinging wide knocks
    # them into the lava; the game puts them back.
    crate_y = -3.0 - SURFACE_GAP - CRATE_SIZE / 2.0
    for i, (x, z, layer) in enumerate([(50.0, 80.0, 0), (50.0, 86.0, 0), (66.0, 81.0, 0), (66.0, 88.0, 0), (66.0, 88.0, 1)]):
        crate = Mesh("Crate_%d" % (i + 1), "crate", {"ft": ["IS_DYNAMIC", "IS_VULN"]})
        cube(crate, (x, crate_y - layer * (CRATE_SIZE + SURFACE_GAP), z), CRATE_SIZE)
        meshes.append(crate)

    crusher(meshes, "Crusher", 58.0, 99.0)
    platform(meshes, "Crusher_landing", 58, 112, 12, 12, -3.0)  # gap 14 under the crusher
    route.append(standing(54, -3.0, 112))

    # Turn left (-x): a short landing and a long slide down into a long jump.
    # The slide ends in a flat lip: a jump off the slope itself starts with
    # the body already falling along it and carries too short for the gap.
    ramp(meshes, "Ramp_down", (40.0, 0.0, 112.0), (-1.0, 0.0), 8.0, [(0.0, -3.0), (8.0, -3.0), (22.0, 1.0), (26.0, 1.0)])  # gap 12 from Crusher_landing
    route.append(standing(36, -3.0, 112))
    route.append(standing(16, 1.0, 112))
    platform(meshes, "Far_ledge", -8, 112, 12, 12, 2.0, metadata=CHECKPOINT)  # gap 16 off the slide's lip
    route.append(standing(-8, 2.0, 110))

    # Turn right (+z): a small stepping stone, then the goal.
    platform(meshes, "Stepping_stone", -8, 138, 8, 8, 1.0)  # gap 16
    route.append(standing(-8, 1.0, 138))
    goal_area(meshes, -8, 170, 16, 0.0)  # gap 20
    route.append(standing(-8, 0.0, 170))

    deadly_floor(meshes, LAVA_MIN, LAVA_MAX)
    carry_route(start, route)
    return meshes


# --- OBJ / MTL writers -------------------------------------------------------------


def number(value):
    text = "%.4f" % value
    text = text.rstrip("0").rstrip(".")
    return "0" if text in ("-0", "") else text


MATERIALS = [
    # name, ambient, specular, shininess, texture file (None: untextured)
    ("start", (0.25, 0.25, 0.3), (0.2, 0.2, 0.2), 16.0, "start.png"),
    ("platform", (0.25, 0.25, 0.3), (0.2, 0.2, 0.2), 16.0, "platform.png"),
    ("ramp", (0.25, 0.25, 0.3), (0.3, 0.3, 0.3), 32.0, "ramp.png"),
    ("goal", (0.3, 0.3, 0.3), (0.5, 0.5, 0.5), 64.0, "goal.png"),
    ("crate", (0.25, 0.2, 0.15), (0.1, 0.1, 0.1), 8.0, "crate.png"),
    ("hazard", (0.3, 0.3, 0.1), (0.4, 0.4, 0.4), 32.0, "hazard.dds"),
    ("lava", (0.8, 0.35, 0.1), (0.6, 0.4, 0.2), 8.0, "lava.png"),
    ("blob", (0.35, 0.15, 0.4), (0.8, 0.8, 0.8), 96.0, "blob.png"),
    ("arch", (0.35, 0.3, 0.1), (0.8, 0.7, 0.3), 64.0, "arch.png"),
    ("beacon", (0.9, 0.55, 0.1), (0.5, 0.5, 0.5), 32.0, None),
]


def write_mtl(materials, header="written by tools/make_level.py; do not edit."):
    lines = ["# Velorun level materials, " + header, ""]
    for name, ambient, specular, shininess, texture in materials:
        lines.append("newmtl " + name)
        lines.append("Ka " + " ".join(number(c) for c in ambient))
        lines.append("Kd 1 1 1")
        lines.append("Ks " + " ".join(number(c) for c in specular))
        lines.append("Ns " + number(shininess))
        if texture:
            lines.append("map_Kd " + texture)
        lines.append("")
    return "\n".join(lines)


def write_obj(meshes, stem, header="written by tools/make_level.py; do not edit."):
    """Positions, texture coordinates and normals are shared within an object
    where their text is equal, which keeps the big grids small."""
    lines = ["# Velorun level, " + header, "mtllib %s.mtl" % stem]
    counts = {"v": 0, "vt": 0, "vn": 0}
    for mesh in meshes:
        lines.append("o " + mesh.name)
        indices = {"v": {}, "vt": {}, "vn": {}}

        def index(kind, values):
            text = " ".join(number(c) for c in values)
            if text not in indices[kind]:
                counts[kind] += 1
                indices[kind][text] = counts[kind]
                lines.append(kind + " " + text)
            return indices[kind][text]

        faces = []
        for face in mesh.faces:
            corners = []
            for p, t, n in face:
                corners.append("%d/%d/%d" % (index("v", mesh.positions[p]), index("vt", mesh.texcoords[t]), index("vn", mesh.normals[n])))
            faces.append("f " + " ".join(corners))
        lines.append("usemtl " + mesh.material)
        lines.extend(faces)
    lines.append("")
    return "\n".join(lines)


# --- Textures ---------------------------------------------------------------------


def hash01(*values):
    """Deterministic integer hash to [0, 1): the same on every machine."""
    h = 2166136261
    for v in values:
        h = ((h ^ (v & 0xFFFFFFFF)) * 16777619) & 0xFFFFFFFF
        h ^= h >> 13
        h = (h * 0x5BD1E995) & 0xFFFFFFFF
        h ^= h >> 15
    return h / 4294967296.0


def value_noise(x, y, period, seed):
    """Smooth noise that tiles with the given integer period."""
    xi, yi = int(math.floor(x)), int(math.floor(y))
    fx, fy = x - xi, y - yi
    sx, sy = fx * fx * (3 - 2 * fx), fy * fy * (3 - 2 * fy)

    def corner(i, j):
        return hash01(seed, (xi + i) % period, (yi + j) % period)

    top = corner(0, 0) * (1 - sx) + corner(1, 0) * sx
    bottom = corner(0, 1) * (1 - sx) + corner(1, 1) * sx
    return top * (1 - sy) + bottom * sy


def fractal(u, v, base_period, octaves, seed):
    total, amplitude, norm = 0.0, 1.0, 0.0
    for octave in range(octaves):
        period = base_period << octave
        total += amplitude * value_noise(u * period, v * period, period, seed + octave)
        norm += amplitude
        amplitude *= 0.5
    return total / norm


def clamp_byte(value):
    return max(0, min(255, int(round(value))))


def mix(a, b, t):
    return tuple(a[i] + (b[i] - a[i]) * t for i in range(3))


def image(size, shader):
    return [[tuple(clamp_byte(c) for c in shader((x + 0.5) / size, (y + 0.5) / size)) for x in range(size)] for y in range(size)]


def tiles_texture(u, v, base, grout, seed):
    """Square tiles with dark grout; the texture holds 1 x 1 tile."""
    edge = min(u, v, 1 - u, 1 - v)
    grain = fractal(u, v, 8, 3, seed)
    colour = mix(base, scale(base, 1.25), grain)
    if edge < 0.03:
        return grout
    if edge < 0.06:
        return mix(colour, (255, 255, 255), 0.25)  # a light bevel catches the eye at speed
    return colour


# Each course paints the same kinds of surface in its own colours: the
# functions below make a texture's shader from its colours and noise seed.


def tiles(base, grout, seed):
    return lambda u, v: tiles_texture(u, v, base, grout, seed)


def start_arrow(base, grout, arrow, seed):
    """The start's top: four tiles by four, with a big arrow pointing to the
    image top, which the start platform maps to +z (the first gap)."""

    def shader(u, v):
        colour = tiles_texture((u * 4) % 1.0, (v * 4) % 1.0, base, grout, seed)
        x, y = u - 0.5, 0.5 - v  # y grows towards the image top
        head = y > 0.05 and y < 0.4 and abs(x) < (0.4 - y) * 0.9
        shaft = y > -0.35 and y <= 0.05 and abs(x) < 0.09
        return arrow if head or shaft else colour

    return shader


def chevrons(base, grout, stripe, seed):
    """Chevrons pointing to the image top, which ramps map up their slope."""

    def shader(u, v):
        colour = tiles_texture(u, v, base, grout, seed)
        x, y = abs(u - 0.5), (1.0 - v)
        band = (y + x * 0.8) % 0.5
        if 0.1 < band < 0.22 and x < 0.38:
            return stripe
        return colour

    return shader


def chequer(light, dark, seed):
    """A chequered finish floor: four squares by four across one texture,
    which the goal maps onto four units."""

    def shader(u, v):
        checker = (int(u * 4) + int(v * 4)) % 2
        grain = fractal(u, v, 4, 2, seed) * 20
        return tuple(c - grain for c in light) if checker else tuple(c + grain for c in dark)

    return shader


def crate_texture(u, v):
    edge = min(u, v, 1 - u, 1 - v)
    grain = fractal(u * 0.25, v, 8, 3, 51)
    wood = mix((120, 75, 35), (175, 120, 60), grain)
    if edge < 0.1:
        return scale(wood, 0.7)
    if abs(u - v) < 0.08 or abs(u + v - 1) < 0.08:
        return scale(wood, 0.8)
    plank = (v * 4) % 1.0
    return scale(wood, 0.85) if plank < 0.05 else wood


def molten(cool, warm, hot, white, seed):
    """A glowing deadly floor: cool to warm where it is calm, hot to white
    where it boils."""

    def shader(u, v):
        heat = fractal(u, v, 4, 4, seed)
        heat = heat * heat * 1.6
        if heat > 0.75:
            return mix(hot, white, min(1.0, (heat - 0.75) * 3))
        return mix(cool, warm, heat / 0.75)

    return shader


def swirl(a, b, seed):
    return lambda u, v: mix(a, b, fractal(u, v, 4, 3, seed))


def diagonal_stripes(light, dark, seed):
    def shader(u, v):
        grain = fractal(u, v, 8, 2, seed) * 30
        colour = light if (u + v) % 0.5 < 0.25 else dark
        return (colour[0] - grain, colour[1] - grain, colour[2])

    return shader


def hazard_stripes(light, dark):
    """Diagonal stripes in two colours: every 4 x 4 block holds at most two
    colours, so DXT1 keeps them exact."""

    def shader(u, v):
        x, y = int(u * 64), int(v * 64)
        return light if ((x + y) // 8) % 2 == 0 else dark

    return shader


def write_png(pixels):
    height, width = len(pixels), len(pixels[0])
    raw = b"".join(b"\x00" + bytes(c for px in row for c in px) for row in pixels)

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)  # 8-bit RGB
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")


def rgb565(c):
    return ((c[0] >> 3) << 11) | ((c[1] >> 2) << 5) | (c[2] >> 3)


def from565(v):
    r, g, b = (v >> 11) & 31, (v >> 5) & 63, v & 31
    return ((r << 3) | (r >> 2), (g << 2) | (g >> 4), (b << 3) | (b >> 2))


def dxt1_block(texels):
    """One 4 x 4 block: the darkest and brightest texels as endpoints, each
    texel to its nearest of the four palette colours."""
    luminance = [t[0] * 299 + t[1] * 587 + t[2] * 114 for t in texels]
    c0 = rgb565(texels[luminance.index(max(luminance))])
    c1 = rgb565(texels[luminance.index(min(luminance))])
    if c0 == c1:
        return struct.pack("<HHI", c0, c1, 0)
    if c0 < c1:
        c0, c1 = c1, c0  # c0 > c1 selects the four-colour mode
    p0, p1 = from565(c0), from565(c1)
    palette = [p0, p1, tuple((2 * a + b) // 3 for a, b in zip(p0, p1)), tuple((a + 2 * b) // 3 for a, b in zip(p0, p1))]
    bits = 0
    for i, t in enumerate(texels):
        distances = [sum((t[k] - p[k]) ** 2 for k in range(3)) for p in palette]
        bits |= distances.index(min(distances)) << (2 * i)
    return struct.pack("<HHI", c0, c1, bits)


def write_dds_dxt1(pixels):
    height, width = len(pixels), len(pixels[0])
    blocks = b"".join(
        dxt1_block([pixels[by + y][bx + x] for y in range(4) for x in range(4)])
        for by in range(0, height, 4)
        for bx in range(0, width, 4)
    )
    flags = 0x1 | 0x2 | 0x4 | 0x1000 | 0x80000  # caps, height, width, pixel format, linear size
    pixel_format = struct.pack("<II4sIIIII", 32, 0x4, b"DXT1", 0, 0, 0, 0, 0)  # four-CC
    header = struct.pack("<IIIIIII", 124, flags, height, width, len(blocks), 0, 1) + b"\x00" * 44
    header += pixel_format + struct.pack("<IIIII", 0x1000, 0, 0, 0, 0)  # a plain texture
    assert len(header) == 124
    return b"DDS " + header + blocks


TEXTURES = [
    ("start.png", 256, start_arrow((70, 80, 105), (25, 28, 40), (90, 220, 255), 11)),
    ("platform.png", 128, tiles((120, 125, 140), (35, 38, 48), 21)),
    ("ramp.png", 128, chevrons((85, 95, 110), (30, 32, 40), (255, 190, 40), 31)),
    ("goal.png", 128, chequer((235, 235, 225), (30, 30, 34), 41)),
    ("crate.png", 64, crate_texture),
    ("lava.png", 128, molten((120, 15, 5), (250, 90, 10), (255, 200, 60), (255, 250, 180), 61)),
    ("blob.png", 64, swirl((120, 30, 160), (240, 120, 230), 71)),
    ("arch.png", 64, diagonal_stripes((210, 170, 60), (150, 110, 30), 81)),
    ("hazard.dds", 64, hazard_stripes((250, 200, 20), (25, 25, 25))),
]


# --- The shipped courses ----------------------------------------------------------


class Course:
    """A course the game lists: its files are `stem`.obj and `stem`.mtl in
    assets/models/, its textures in assets/textures/."""

    def __init__(self, stem, name, build, materials, textures):
        self.stem = stem
        self.name = name
        self.build = build
        self.materials = materials
        self.textures = textures


def look(stem, seed, start, platform, goal, floor, blob, arch, beacon, ramp=None, hazard=None, checkpoint=None):
    """A course's materials and textures: the kinds of surface the first
    course has, in the course's own colours and in files named after it.
    Each argument holds the colours of one kind (see its texture's maker)."""
    kinds = [
        ("start", (0.25, 0.25, 0.3), (0.2, 0.2, 0.2), 16.0, 128, start_arrow(*start, seed)),
        ("platform", (0.25, 0.25, 0.3), (0.2, 0.2, 0.2), 16.0, 128, tiles(*platform, seed + 1)),
        ("goal", (0.3, 0.3, 0.3), (0.5, 0.5, 0.5), 64.0, 128, chequer(*goal, seed + 3)),
        ("lava", tuple(round(c / 255.0 * 0.8, 2) for c in floor[1]), (0.6, 0.6, 0.6), 8.0, 128, molten(*floor, seed + 4)),
        ("blob", (0.35, 0.35, 0.35), (0.8, 0.8, 0.8), 96.0, 64, swirl(*blob, seed + 5)),
        ("arch", (0.35, 0.35, 0.35), (0.8, 0.8, 0.8), 64.0, 64, diagonal_stripes(*arch, seed + 6)),
    ]
    if ramp:
        kinds.append(("ramp", (0.25, 0.25, 0.3), (0.3, 0.3, 0.3), 32.0, 128, chevrons(*ramp, seed + 2)))
    if hazard:
        kinds.append(("hazard", (0.3, 0.3, 0.3), (0.4, 0.4, 0.4), 32.0, 64, hazard_stripes(*hazard)))
    if checkpoint:
        kinds.append(("checkpoint", (0.3, 0.3, 0.3), (0.4, 0.4, 0.4), 32.0, 128, tiles(*checkpoint, seed + 7)))
    # The deadly floor's material keeps the first course's name; its file
    # says what it is in any course.
    files = {kind: "%s-%s.png" % (stem, "floor" if kind == "lava" else kind) for kind, _, _, _, _, _ in kinds}
    materials = [(kind, ambient, specular, shininess, files[kind]) for kind, ambient, specular, shininess, _, _ in kinds]
    materials.append(("beacon", beacon, (0.5, 0.5, 0.5), 32.0, None))
    textures = [(files[kind], size, shader) for kind, _, _, _, size, shader in kinds]
    return materials, textures


def build_first_steps():
    """The first course: wide platforms, each gap a little longer than the
    one before, and two turns to strafe through. Nothing moves."""
    meshes = []
    start = start_area(meshes)
    route = [standing(0, 1.0, 0)]
    platform(meshes, "Step_1", 0, 18, 12, 12, 1.0)  # gap 4
    route.append(standing(0, 1.0, 18))
    platform(meshes, "Step_2", 0, 36, 12, 12, 0.5)  # gap 6, half a unit up
    route.append(standing(0, 0.5, 36))
    # Turn right (+x).
    platform(meshes, "Bend_1", 20, 36, 12, 12, 0.5)  # gap 8
    route.append(standing(20, 0.5, 36))
    platform(meshes, "Step_3", 42, 36, 12, 12, 0.0)  # gap 10
    route.append(standing(42, 0.0, 36))
    # Turn left (+z).
    platform(meshes, "Bend_2", 42, 60, 12, 12, 0.0)  # gap 12
    route.append(standing(42, 0.0, 60))
    goal_area(meshes, 42, 88, 16, 0.0)  # gap 14
    route.append(standing(42, 0.0, 88))
    deadly_floor(meshes, (-24.0, -24.0), (72.0, 112.0), name="Water_floor")
    carry_route(start, route)
    return meshes


def build_frost_ledges():
    """Narrower ledges and longer gaps: a ramp up, a crusher beside the way,
    a slide into a long jump, and small stones at the end. Two ledges are
    checkpoints, no more than about 5 s of the route apart."""
    meshes = []
    start = start_area(meshes)
    route = [standing(0, 1.0, 0)]
    platform(meshes, "Ledge_1", 0, 20, 8, 12, 1.0)  # gap 6
    route.append(standing(0, 1.0, 20))
    platform(meshes, "Ledge_2", 0, 42, 6, 12, 0.0)  # gap 10
    route.append(standing(0, 0.0, 42))
    # Turn left (-x): up a ramp to a high ledge.
    ramp(meshes, "Ramp_up", (-14.0, 0.0, 42.0), (-1.0, 0.0), 6.0, [(0.0, 0.0), (8.0, 0.0), (24.0, -4.0)])  # gap 11
    route.append(standing(-18, 0.0, 42))
    route.append(standing(-37, -3.75, 42))
    platform(meshes, "High_ledge", -54, 42, 8, 8, -4.0, metadata=CHECKPOINT)  # gap 12 off the ramp's lip
    route.append(standing(-54, -4.0, 40))
    # Turn right (+z): the crusher falls through the second gap, right of the way.
    platform(meshes, "Ice_shelf", -54, 66, 10, 8, -4.0)  # gap 16
    route.append(standing(-57, -4.0, 66))
    crusher(meshes, "Crusher", -51.0, 78.5)
    platform(meshes, "Crusher_landing", -54, 92, 10, 10, -4.0)  # gap 17 beside the crusher
    route.append(standing(-57, -4.0, 92))
    # Turn right (+x): a slide down with a flat lip into a long jump.
    ramp(meshes, "Ramp_down", (-37.0, 0.0, 92.0), (1.0, 0.0), 6.0, [(0.0, -4.0), (6.0, -4.0), (20.0, 0.0), (24.0, 0.0)])  # gap 12
    route.append(standing(-34, -4.0, 92))
    route.append(standing(-15, 0.0, 92))
    # Its point stands short of the centre: the autopilot, landing there,
    # finds room to turn and gather speed for the long gap after it.
    platform(meshes, "Far_ledge", 6, 92, 8, 8, 1.0, metadata=CHECKPOINT)  # gap 15 off the slide's lip
    route.append(standing(6, 1.0, 90.75))
    # Turn left (+z): a small stone, then the goal.
    platform(meshes, "Ice_stone", 6, 117, 6, 6, 0.0)  # gap 18
    route.append(standing(6, 0.0, 117))
    goal_area(meshes, 6, 144, 16, 0.0)  # gap 16
    route.append(standing(6, 0.0, 144))
    deadly_floor(meshes, (-80.0, -24.0), (32.0, 168.0), name="Ice_water")
    carry_route(start, route)
    return meshes


def build_void_circuit():
    """The last course: narrow platforms, gaps that need the speed of a long
    straight, two crushers, a ramp up and a slide down. Three platforms are
    checkpoints, in the order the route reaches them."""
    meshes = []
    start = start_area(meshes)
    route = [standing(0, 1.0, 0)]
    # A straight of growing gaps to build speed.
    platform(meshes, "Strip_1", 0, 20, 6, 8, 1.0)  # gap 8
    route.append(standing(0, 1.0, 20))
    platform(meshes, "Strip_2", 0, 44, 6, 8, 0.5)  # gap 16
    route.append(standing(0, 0.5, 44))
    platform(meshes, "Checkpoint_1", 0, 74, 8, 8, 0.0, material="checkpoint", metadata=CHECKPOINT)  # gap 22
    route.append(standing(0, 0.0, 74))
    # Turn right (+x): up a ramp, then a long gap beside a crusher.
    ramp(meshes, "Ramp_up", (12.0, 0.0, 74.0), (1.0, 0.0), 6.0, [(0.0, 0.0), (6.0, 0.0), (22.0, -4.0)])  # gap 8
    route.append(standing(15, 0.0, 74))
    route.append(standing(33, -3.75, 74))
    platform(meshes, "Perch", 51, 74, 10, 6, -4.0)  # gap 12 off the ramp's lip
    route.append(standing(51, -4.0, 74))
    crusher(meshes, "Crusher_1", 66.0, 79.0)
    platform(meshes, "Checkpoint_2", 80, 74, 8, 6, -4.0, material="checkpoint", metadata=CHECKPOINT)  # gap 20 beside the crusher
    route.append(standing(80, -4.0, 74))
    # Turn left (+z): a slide down into a long jump, then narrow stones.
    ramp(meshes, "Ramp_down", (80.0, 0.0, 90.0), (0.0, 1.0), 6.0, [(0.0, -4.0), (6.0, -4.0), (20.0, 0.0), (24.0, 0.0)])  # gap 13
    route.append(standing(80, -4.0, 93))
    route.append(standing(80, 0.0, 112))
    platform(meshes, "Checkpoint_3", 80, 136, 6, 8, 1.0, material="checkpoint", metadata=CHECKPOINT)  # gap 18 off the slide's lip
    route.append(standing(80, 1.0, 136))
    crusher(meshes, "Crusher_2", 85.0, 150.5)
    platform(meshes, "Needle", 80, 164, 5, 6, 0.5)  # gap 21 beside the second crusher
    route.append(standing(80, 0.5, 164))
    # Turn left (-x) onto a rail, right (+z) up a second ramp to a spire,
    # and left (-x) again for the last long gap to the goal.
    platform(meshes, "Last_stone", 62, 164, 6, 6, 0.5)  # gap 12.5
    route.append(standing(62, 0.5, 164))
    platform(meshes, "Rail", 38, 164, 16, 5, 0.5)  # gap 13
    route.append(standing(38, 0.5, 164))
    ramp(meshes, "Ramp_climb", (38.0, 0.0, 176.0), (0.0, 1.0), 5.0, [(0.0, 0.5), (4.0, 0.5), (20.0, -3.5)])  # gap 9.5
    route.append(standing(38, 0.5, 179))
    route.append(standing(38, -3.25, 195))
    # The spire runs on to the left: room after the turn to gather speed.
    platform(meshes, "Spire", 36, 214, 16, 6, -3.5)  # gap 15 off the ramp's lip
    route.append(standing(38, -3.5, 214))
    goal_area(meshes, 3, 214, 16, -3.0)  # gap 17
    route.append(standing(3, -3.0, 214))
    deadly_floor(meshes, (-24.0, -24.0), (104.0, 236.0), name="Void_floor")
    carry_route(start, route)
    return meshes


LEVEL = Course("level", "Molten Crossing", build_course, MATERIALS, TEXTURES)

# Easy to hard: the order of the game's list.
COURSES = [
    Course(
        "first-steps",
        "First Steps",
        build_first_steps,
        *look(
            "first-steps",
            100,
            start=((70, 110, 60), (25, 40, 20), (255, 235, 120)),
            platform=((110, 150, 85), (40, 55, 30)),
            goal=((240, 240, 230), (40, 70, 40)),
            floor=((10, 40, 90), (20, 110, 170), (120, 210, 230), (230, 250, 255)),
            blob=((250, 190, 40), (255, 250, 200)),
            arch=((240, 240, 240), (120, 170, 90)),
            beacon=(0.3, 0.9, 0.4),
        )
    ),
    LEVEL,
    Course(
        "frost-ledges",
        "Frost Ledges",
        build_frost_ledges,
        *look(
            "frost-ledges",
            200,
            start=((150, 175, 200), (60, 80, 110), (255, 120, 60)),
            platform=((185, 210, 230), (90, 115, 150)),
            ramp=((140, 165, 195), (60, 80, 110), (40, 90, 200)),
            goal=((250, 250, 255), (40, 60, 110)),
            floor=((5, 20, 50), (30, 90, 150), (150, 220, 250), (245, 250, 255)),
            blob=((80, 200, 230), (230, 250, 255)),
            arch=((200, 230, 250), (70, 110, 170)),
            beacon=(0.5, 0.8, 1.0),
            hazard=((230, 60, 40), (240, 240, 240)),
        )
    ),
    Course(
        "void-circuit",
        "Void Circuit",
        build_void_circuit,
        *look(
            "void-circuit",
            300,
            start=((40, 35, 60), (200, 40, 200), (0, 255, 230)),
            platform=((50, 45, 70), (0, 200, 230)),
            ramp=((45, 40, 65), (200, 40, 200), (0, 255, 230)),
            goal=((255, 230, 255), (60, 0, 80)),
            floor=((10, 0, 25), (70, 10, 120), (200, 60, 255), (255, 220, 255)),
            blob=((0, 220, 220), (255, 60, 220)),
            arch=((255, 60, 220), (40, 0, 60)),
            beacon=(1.0, 0.2, 0.9),
            hazard=((255, 60, 60), (20, 10, 30)),
            checkpoint=((30, 110, 70), (120, 255, 160)),
        )
    ),
]


# --- Courses at scale ----------------------------------------------------------------

SCALE_CELL = (160.0, 260.0)  # x, z between copies: the lava of one copy is 140 x 240
SCALE_HEIGHT_JITTER = 1.5  # a copy sits this much higher or lower, at most
SCALE_PLATFORM_JITTER = 0.75  # a lone platform moves this far across, at most
SCALE_BLOB_JITTER = 3.0  # the landmark hangs this much higher or lower, at most
# Platforms with nothing resting on them, free to move a little within a copy.
LONE_PLATFORMS = ("Step_1", "Step_2", "High_deck", "Island", "Crusher_landing", "Far_ledge", "Stepping_stone")


def translate(mesh, offset):
    mesh.positions = [add(p, offset) for p in mesh.positions]


def display_name(mesh):
    return mesh.name.split("||", 1)[0]


def scaled_course(copies, seed):
    """`copies` copies of the course in a grid of cells. Copy 0 is the
    shipped course, route and all, at the spawn; every other copy is moved
    up or down as a whole, its lone platforms shifted a little across and its
    landmark raised or lowered, and its object names carry the copy's
    number. Only copy 0 holds a route, a level carries one, and checkpoints:
    the copies' would never be reached (and be out of the route's order)."""
    rng = random.Random(seed)
    columns = max(1, int(math.ceil(math.sqrt(copies))))
    meshes = []
    for k in range(copies):
        course = build_course()
        if k > 0:
            cell = (SCALE_CELL[0] * (k % columns), rng.uniform(-SCALE_HEIGHT_JITTER, SCALE_HEIGHT_JITTER), SCALE_CELL[1] * (k // columns))
            for mesh in course:
                name = display_name(mesh)
                metadata = mesh.name[len(name):]
                if name == "Start":
                    metadata = ""  # the route stays with copy 0
                elif metadata == "||" + compact_json(CHECKPOINT):
                    metadata = ""
                mesh.name = "%s_%d%s" % (name, k, metadata)
                offset = cell
                if name in LONE_PLATFORMS:
                    offset = add(offset, (rng.uniform(-SCALE_PLATFORM_JITTER, SCALE_PLATFORM_JITTER), 0.0, rng.uniform(-SCALE_PLATFORM_JITTER, SCALE_PLATFORM_JITTER)))
                elif name == "Beacon_blob":
                    offset = add(offset, (0.0, rng.uniform(-SCALE_BLOB_JITTER, SCALE_BLOB_JITTER), 0.0))
                translate(mesh, offset)
        meshes.extend(course)
    return meshes


def inside(path, folder):
    path, folder = os.path.realpath(path), os.path.realpath(folder)
    return os.path.commonpath([path, folder]) == folder


# --- Output -----------------------------------------------------------------------


def course_files(course, meshes):
    """A course's files as (path relative to the project root, bytes)."""
    files = [
        ("assets/models/%s.obj" % course.stem, write_obj(meshes, course.stem).encode("ascii")),
        ("assets/models/%s.mtl" % course.stem, write_mtl(course.materials).encode("ascii")),
    ]
    for name, size, shader in course.textures:
        pixels = image(size, shader)
        data = write_dds_dxt1(pixels) if name.endswith(".dds") else write_png(pixels)
        files.append(("assets/textures/" + name, data))
    return files


def course_list():
    """The list the game offers, easy to hard."""
    entries = [{"file": course.stem + ".obj", "name": course.name} for course in COURSES]
    return ("assets/models/courses.json", (json.dumps({"courses": entries}, indent=2) + "\n").encode("ascii"))


def level_files(copies, seed):
    """The files of `copies` copies of the first course in one level (see
    scaled_course)."""
    meshes = scaled_course(copies, seed)
    return course_files(LEVEL, meshes), meshes


def write_files(root, files):
    for path, data in files:
        full = os.path.join(root, path)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, "wb") as out:
            out.write(data)


# --- Checks before writing ----------------------------------------------------------
# What velorun-lint would report, refused here before a file is written. The
# limits are the game's: docs/level-format.md states them.

NAME_LIMIT = 1023  # bytes of a name the model reader keeps
KNOWN_FLAGS = ("DEATH", "GOAL", "IS_VULN", "IS_DYNAMIC", "NO_COLL", "CHECKPOINT")
DEGENERATE_AREA_RATIO = 1e-6  # twice the area against the longest side squared, as the cooker's
HULL_VERTEX_LIMIT = 129  # vertices of a dynamic object's convex hull
TRIANGLE_SIDE_LIMIT = 1000.0  # units, of a static object's triangle: the player sinks through bigger ones
TRIANGLE_BUDGET = 100000  # a warning only: bigger levels play, they are measured
SPAWN_POINTS = (("the spawn point", (0.0, -10.0, 0.0)), ("the respawn point", (0.0, 0.0, 0.0)))
DEATH_PLANE_Y = 10.0
GROUND_REACH = PLAYER_CENTRE_ABOVE_FEET + 0.1  # below a route point's centre


def shader_symbols(project_root):
    """The symbols the material shaders test (#ifdef, #ifndef, defined(...))."""
    symbols = set()
    for name in ("texture.vert", "texture.frag"):
        with open(os.path.join(project_root, "assets", "shaders", name)) as source:
            for line in source:
                words = line.split()
                if words[:1] in (["#ifdef"], ["#ifndef"]) and len(words) > 1:
                    symbols.add(words[1])
                elif words[:1] in (["#if"], ["#elif"]):
                    symbols.update(re.findall(r"defined\s*\(?\s*([A-Za-z_]\w*)", line))
    return symbols


def written_position(point):
    """A position as the OBJ text holds it."""
    return tuple(float(number(c)) for c in point)


def ray_down_hit(point, reach, meshes):
    """The nearest mesh a ray from point straight down (+y) meets within reach, or None."""
    best, best_distance = None, reach
    x, y, z = point
    for mesh, triangles in meshes:
        for a, b, c in triangles:
            if not (min(a[0], b[0], c[0]) <= x <= max(a[0], b[0], c[0]) and min(a[2], b[2], c[2]) <= z <= max(a[2], b[2], c[2])):
                continue
            # Where the vertical line through (x, z) meets the triangle's plane,
            # if (x, z) lies inside the triangle's shadow on the ground.
            d = (b[2] - c[2]) * (a[0] - c[0]) + (c[0] - b[0]) * (a[2] - c[2])
            if abs(d) < 1e-12:
                continue
            u = ((b[2] - c[2]) * (x - c[0]) + (c[0] - b[0]) * (z - c[2])) / d
            v = ((c[2] - a[2]) * (x - c[0]) + (a[0] - c[0]) * (z - c[2])) / d
            if u < -1e-9 or v < -1e-9 or u + v > 1 + 1e-9:
                continue
            distance = u * a[1] + v * b[1] + (1 - u - v) * c[1] - y
            if 0 <= distance <= best_distance:
                best, best_distance = mesh, distance
    return best


def validate_level(meshes, project_root, course=None):
    """Every problem velorun-lint would report about these meshes of `course`
    (the first course when None), one line each."""
    course = course or LEVEL
    problems = []
    symbols = shader_symbols(project_root)
    textures = {name for name, _, _ in course.textures}
    materials = {name: texture for name, _, _, _, texture in course.materials}
    solid = []  # (mesh, triangles) of the objects a player may stand on, and of the rest
    route = None
    for mesh in meshes:
        display = mesh.name.split("||", 1)[0]
        size = len(mesh.name.encode("utf-8"))
        if size > NAME_LIMIT:
            problems.append("%s: the name is %d bytes long; names must be at most %d bytes" % (display, size, NAME_LIMIT))
        if any(c.isspace() for c in mesh.name):
            problems.append("%s: the name holds white space, where the model reader ends it" % display)
        metadata = json.loads(mesh.name.split("||", 1)[1]) if "||" in mesh.name else {}
        flags = metadata.get("ft", []) if isinstance(metadata, dict) else []
        shader = metadata.get("sft", []) if isinstance(metadata, dict) else []
        for flag in flags:
            if flag not in KNOWN_FLAGS:
                problems.append("%s: unknown flag %s" % (display, json.dumps(flag)))
        for symbol in shader:
            if not isinstance(symbol, str) or not re.fullmatch(r"[A-Za-z_][A-Za-z0-9_]*", symbol) or symbol not in symbols:
                problems.append("%s: shader symbol %s is not used by the material shaders" % (display, json.dumps(symbol)))
        if isinstance(metadata, dict) and "route" in metadata:
            route = metadata["route"]
        texture = materials.get(mesh.material, "missing")
        if texture is not None and texture not in textures:
            problems.append("%s: material %s names no texture this script writes" % (display, mesh.material))
        if texture is None and "NO_TEXTURE" not in shader:
            problems.append("%s: material %s has no texture and the shader symbols lack NO_TEXTURE" % (display, mesh.material))
        triangles = []
        for face in mesh.faces:
            corners = [written_position(mesh.positions[p]) for p, _, _ in face]
            if any(not math.isfinite(c) for corner in corners for c in corner):
                problems.append("%s: a vertex is not finite" % display)
                continue
            a, b, c = corners
            longest = max(dot(sub(b, a), sub(b, a)), dot(sub(c, a), sub(c, a)), dot(sub(c, b), sub(c, b)))
            if math.sqrt(dot(cross(sub(b, a), sub(c, a)), cross(sub(b, a), sub(c, a)))) <= DEGENERATE_AREA_RATIO * longest:
                problems.append("%s: a triangle has no area (%s)" % (display, ", ".join(str(corner) for corner in corners)))
            triangles.append(corners)
        longest_side = max((math.dist(p, q) for corners in triangles for p, q in zip(corners, corners[1:] + corners[:1])), default=0.0)
        if "IS_DYNAMIC" not in flags and longest_side > TRIANGLE_SIDE_LIMIT:
            problems.append("%s: a triangle side is %d units long; static triangles may be at most %d" % (display, math.ceil(longest_side), TRIANGLE_SIDE_LIMIT))
        if "IS_DYNAMIC" in flags and len({written_position(p) for p in mesh.positions}) > HULL_VERTEX_LIMIT:
            problems.append("%s: a dynamic object with more than %d vertices" % (display, HULL_VERTEX_LIMIT))
        solid.append((mesh, triangles))
    if not any("||" in m.name and "GOAL" in json.loads(m.name.split("||", 1)[1]).get("ft", []) for m in meshes):
        problems.append("(level): no object is flagged \"GOAL\"")

    def ground_problem(point, reach, what):
        mesh = ray_down_hit(point, reach, solid)
        if mesh is None:
            return "nothing solid is under %s %s" % (what, point)
        flags = json.loads(mesh.name.split("||", 1)[1]).get("ft", []) if "||" in mesh.name else []
        if "DEATH" in flags or "IS_DYNAMIC" in flags:
            return "the ground under %s %s is %s" % (what, point, mesh.name.split("||", 1)[0])
        return None

    checks = [(p, DEATH_PLANE_Y - p[1], what) for what, p in SPAWN_POINTS]
    if route is None:
        problems.append("(level): the level has no route")
    else:
        checks += [(tuple(p), GROUND_REACH, "route point %d" % (i + 1)) for i, p in enumerate(route)]
    for point, reach, what in checks:
        problem = ground_problem(point, reach, what)
        if problem:
            problems.append("(level): " + problem)
    triangles = sum(m.triangle_count() for m in meshes)
    if triangles > TRIANGLE_BUDGET:
        print("make_level: warning: %d triangles, over the budget of %d" % (triangles, TRIANGLE_BUDGET), file=sys.stderr)
    return problems


def main():
    project_root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--out", default=project_root, help="project root to write into (default: this project)")
    parser.add_argument("--check", action="store_true", help="rebuild into a temporary folder and compare with the committed files")
    parser.add_argument("--scale", type=int, metavar="N", help="write N varied copies of the course (a big level for measuring) into --out")
    parser.add_argument("--seed", type=int, default=1, help="seed of the copies' variations (default 1)")
    args = parser.parse_args()

    if args.scale is not None:
        if args.check:
            parser.error("--scale and --check do not go together")
        if not 1 <= args.scale <= 1000:
            parser.error("--scale takes a number of copies from 1 to 1000")
        # A level this big is for measuring, never for committing.
        if inside(args.out, project_root):
            parser.error("--scale writes into a folder outside the project; give one with --out")
        files, meshes = level_files(args.scale, args.seed)
        write_files(args.out, files)
        triangles = sum(m.triangle_count() for m in meshes)
        print("make_level: %d copies, %d objects, %d triangles, in %s" % (args.scale, len(meshes), triangles, os.path.join(args.out, "assets/models/level.obj")))
        return 0

    files = []
    for course in COURSES:
        meshes = course.build()
        problems = validate_level(meshes, project_root, course)
        if problems:
            for problem in problems:
                print("make_level: %s: %s" % (course.stem, problem), file=sys.stderr)
            return 1
        files += course_files(course, meshes)
        print("make_level: %s: %d objects, %d triangles" % (course.stem, len(meshes), sum(m.triangle_count() for m in meshes)))
    files.append(course_list())
    if args.check:
        with tempfile.TemporaryDirectory() as temp:
            write_files(temp, files)
            differing = [path for path, _ in files if not os.path.exists(os.path.join(args.out, path)) or not filecmp.cmp(os.path.join(temp, path), os.path.join(args.out, path), shallow=False)]
        if differing:
            print("make_level: the committed courses differ from a rebuild: " + ", ".join(differing), file=sys.stderr)
            return 1
        print("make_level: the committed courses match a rebuild (%d files)" % len(files))
        return 0

    write_files(args.out, files)
    print("make_level: %d courses, %d files" % (len(COURSES), len(files)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
