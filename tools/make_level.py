#!/usr/bin/env python3
"""Builds the shipped level: assets/models/level.obj, level.mtl and the
textures in assets/textures/ (PNG, plus one DXT1 DDS).

Python 3 standard library only, and deterministic: running it again writes the
same bytes. `make_level.py --check` rebuilds into a temporary folder and fails
when the committed files differ.

`make_level.py --scale N --out FOLDER [--seed S]` writes a big course for
measuring how the game copes with size: N varied copies of the course side by
side (the first one is the shipped course where the player spawns), with
their own textures, as FOLDER/assets/models/level.obj and the rest of an asset
tree. Such levels are for a temporary folder, never for the project.

World conventions the course is built around: +Y is down (gravity 45 u/s^2),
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


def lava_grid(mesh):
    nx = int((LAVA_MAX[0] - LAVA_MIN[0]) / LAVA_CELL)
    nz = int((LAVA_MAX[1] - LAVA_MIN[1]) / LAVA_CELL)
    for i in range(nx):
        for j in range(nz):
            x0 = LAVA_MIN[0] + i * LAVA_CELL
            z0 = LAVA_MIN[1] + j * LAVA_CELL
            x1, z1 = x0 + LAVA_CELL, z0 + LAVA_CELL
            mesh.polygon(
                [(x0, LAVA_Y, z0), (x1, LAVA_Y, z0), (x1, LAVA_Y, z1), (x0, LAVA_Y, z1)],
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


# --- The course -----------------------------------------------------------------


def standing(x, top, z):
    """Player centre when standing at (x, z) on a surface whose top is `top`."""
    return [x, round(top - PLAYER_CENTRE_ABOVE_FEET, 3), z]


def build_course():
    meshes = []
    route = []  # filled below, stored on the start platform

    # Start: wide, directly under the spawn and the respawn point; its top is
    # 0.1 below the respawned capsule's feet, so a respawn lands at once.
    start = Mesh("Start", "start")
    profile_solid(start, (0.0, 0.0, -8.0), (0.0, 1.0), 16.0, [(0.0, 1.0), (16.0, 1.0)], tile=16.0)
    meshes.append(start)
    route.append(standing(0, 1.0, 0))

    # A gate of bright posts at the start's far edge frames the way out.
    gate = Mesh("Start_gate", "beacon", {"sft": ["NO_TEXTURE"]})
    # Low enough to look over while falling from the spawn, high enough to
    # run under.
    box(gate, (-7.5, -5.0, 6.5), (-6.5, 1.0, 7.5))
    box(gate, (6.5, -5.0, 6.5), (7.5, 1.0, 7.5))
    box(gate, (-7.5, -6.0, 6.5), (7.5, -5.0, 7.5))
    meshes.append(gate)

    def platform(name, centre_x, centre_z, size_x, size_z, top, material="platform", metadata=None):
        mesh = Mesh(name, material, metadata)
        profile_solid(mesh, (centre_x, 0.0, centre_z - size_z / 2.0), (0.0, 1.0), size_x, [(0.0, top), (size_z, top)])
        meshes.append(mesh)
        return mesh

    # First stretch: short gaps straight ahead, the forgiving part.
    platform("Step_1", 0, 20, 8, 16, 1.0)  # gap 4
    route.append(standing(0, 1.0, 20))
    platform("Step_2", 0, 40, 12, 12, 0.0)  # gap 6, one unit up
    route.append(standing(0, 0.0, 40))

    # Turn right (+x): a landing with a ramp up to a high platform.
    ramp_up = Mesh("Ramp_up", "ramp")
    profile_solid(ramp_up, (12.0, 0.0, 40.0), (1.0, 0.0), 8.0, [(0.0, 0.0), (16.0, 0.0), (32.0, -4.0)])
    meshes.append(ramp_up)  # gap 6 from Step_2
    route.append(standing(20, 0.0, 40))
    route.append(standing(43, -3.75, 40))
    platform("High_deck", 58, 40, 12, 12, -4.0)  # gap 8 off the ramp's lip
    route.append(standing(58, -4.0, 40))

    # Turn left (+z) over longer gaps.
    platform("Island", 58, 62, 8, 8, -3.0)  # gap 12, one unit down
    route.append(standing(58, -3.0, 62))
    platform("Crate_deck", 58, 84, 20, 16, -3.0)  # gap 10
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

    # The crusher: a deadly block that drops through the next gap into the
    # lava. It is vulnerable too, so touching the lava puts it back on top
    # and it falls again, about every 1.2 s, for as long as the game runs.
    crusher = Mesh("Crusher", "hazard", {"ft": ["DEATH", "IS_DYNAMIC", "IS_VULN"]})
    cube(crusher, (58.0, -28.0, 99.0), CRUSHER_SIZE)
    meshes.append(crusher)
    platform("Crusher_landing", 58, 112, 12, 12, -3.0)  # gap 14 under the crusher
    route.append(standing(54, -3.0, 112))

    # Turn left (-x): a short landing and a long slide down into a long jump.
    # The slide ends in a flat lip: a jump off the slope itself starts with
    # the body already falling along it and carries too short for the gap.
    ramp_down = Mesh("Ramp_down", "ramp")
    profile_solid(ramp_down, (40.0, 0.0, 112.0), (-1.0, 0.0), 8.0, [(0.0, -3.0), (8.0, -3.0), (22.0, 1.0), (26.0, 1.0)])
    meshes.append(ramp_down)  # gap 12 from Crusher_landing
    route.append(standing(36, -3.0, 112))
    route.append(standing(16, 1.0, 112))
    platform("Far_ledge", -8, 112, 12, 12, 2.0)  # gap 16 off the slide's lip
    route.append(standing(-8, 2.0, 112))

    # Turn right (+z): a small stepping stone, then the goal.
    platform("Stepping_stone", -8, 138, 8, 8, 1.0)  # gap 16
    route.append(standing(-8, 1.0, 138))
    platform("Goal", -8, 170, 16, 16, 0.0, material="goal", metadata={"ft": ["GOAL"]})  # gap 20
    route.append(standing(-8, 0.0, 170))

    # An arch over the goal's far end, and a blob hanging high above it: the
    # landmark that shows from the spawn where the run ends.
    arch = Mesh("Goal_arch", "arch", {"sft": ["PROC"]})
    box(arch, (-16.0, -10.0, 175.0), (-14.0, 0.0, 177.0), tile=TILE)
    box(arch, (-2.0, -10.0, 175.0), (0.0, 0.0, 177.0), tile=TILE)
    box(arch, (-16.0, -12.0, 175.0), (0.0, -10.0, 177.0), tile=TILE)
    meshes.append(arch)
    blob = Mesh("Beacon_blob", "blob", {"sft": ["BLOBBY"]})
    sphere(blob, (-8.0, -22.0, 170.0), 5.0)
    meshes.append(blob)

    lava = Mesh("Lava_floor", "lava", {"ft": ["DEATH"], "sft": ["ANIM"]})
    lava_grid(lava)
    meshes.append(lava)

    # The autopilot's route rides on the start platform (the game ignores it).
    start.name = "Start||" + compact_json({"route": route})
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


def write_mtl():
    lines = ["# Velorun level materials, written by tools/make_level.py; do not edit.", ""]
    for name, ambient, specular, shininess, texture in MATERIALS:
        lines.append("newmtl " + name)
        lines.append("Ka " + " ".join(number(c) for c in ambient))
        lines.append("Kd 1 1 1")
        lines.append("Ks " + " ".join(number(c) for c in specular))
        lines.append("Ns " + number(shininess))
        if texture:
            lines.append("map_Kd " + texture)
        lines.append("")
    return "\n".join(lines)


def write_obj(meshes):
    """Positions, texture coordinates and normals are shared within an object
    where their text is equal, which keeps the big grids small."""
    lines = ["# Velorun level, written by tools/make_level.py; do not edit.", "mtllib level.mtl"]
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


def start_texture(u, v):
    """The start's top: four tiles by four, with a big arrow pointing to the
    image top, which the start platform maps to +z (the first gap)."""
    colour = tiles_texture((u * 4) % 1.0, (v * 4) % 1.0, (70, 80, 105), (25, 28, 40), 11)
    x, y = u - 0.5, 0.5 - v  # y grows towards the image top
    head = y > 0.05 and y < 0.4 and abs(x) < (0.4 - y) * 0.9
    shaft = y > -0.35 and y <= 0.05 and abs(x) < 0.09
    if head or shaft:
        return (90, 220, 255)
    return colour


def platform_texture(u, v):
    return tiles_texture(u, v, (120, 125, 140), (35, 38, 48), 21)


def ramp_texture(u, v):
    """Chevrons pointing to the image top, which ramps map up their slope."""
    colour = tiles_texture(u, v, (85, 95, 110), (30, 32, 40), 31)
    x, y = abs(u - 0.5), (1.0 - v)
    band = (y + x * 0.8) % 0.5
    if 0.1 < band < 0.22 and x < 0.38:
        return (255, 190, 40)
    return colour


def goal_texture(u, v):
    """A chequered finish floor: four squares by four across one texture,
    which the goal maps onto four units."""
    checker = (int(u * 4) + int(v * 4)) % 2
    grain = fractal(u, v, 4, 2, 41) * 20
    base = (235 - grain, 235 - grain, 225 - grain) if checker else (30 + grain, 30 + grain, 34 + grain)
    return base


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


def lava_texture(u, v):
    heat = fractal(u, v, 4, 4, 61)
    heat = heat * heat * 1.6
    if heat > 0.75:
        return mix((255, 200, 60), (255, 250, 180), min(1.0, (heat - 0.75) * 3))
    return mix((120, 15, 5), (250, 90, 10), heat / 0.75)


def blob_texture(u, v):
    swirl = fractal(u, v, 4, 3, 71)
    return mix((120, 30, 160), (240, 120, 230), swirl)


def arch_texture(u, v):
    stripe = (u + v) % 0.5 < 0.25
    grain = fractal(u, v, 8, 2, 81) * 30
    return (210 - grain, 170 - grain, 60) if stripe else (150 - grain, 110 - grain, 30)


def hazard_texture(u, v):
    """Yellow and black diagonal stripes: every 4 x 4 block holds at most two
    colours, so DXT1 keeps them exact."""
    x, y = int(u * 64), int(v * 64)
    return (250, 200, 20) if ((x + y) // 8) % 2 == 0 else (25, 25, 25)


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
    ("start.png", 256, start_texture),
    ("platform.png", 128, platform_texture),
    ("ramp.png", 128, ramp_texture),
    ("goal.png", 128, goal_texture),
    ("crate.png", 64, crate_texture),
    ("lava.png", 128, lava_texture),
    ("blob.png", 64, blob_texture),
    ("arch.png", 64, arch_texture),
    ("hazard.dds", 64, hazard_texture),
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
    number. Only copy 0 holds a route: a level carries one."""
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


def level_files(copies=None, seed=0):
    """Every output file as (path relative to the project root, bytes): the
    shipped course, or `copies` copies of it (see scaled_course)."""
    meshes = build_course() if copies is None else scaled_course(copies, seed)
    files = [
        ("assets/models/level.obj", write_obj(meshes).encode("ascii")),
        ("assets/models/level.mtl", write_mtl().encode("ascii")),
    ]
    for name, size, shader in TEXTURES:
        pixels = image(size, shader)
        data = write_dds_dxt1(pixels) if name.endswith(".dds") else write_png(pixels)
        files.append(("assets/textures/" + name, data))
    return files, meshes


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


def validate_level(meshes, project_root):
    """Every problem velorun-lint would report about these meshes, one line each."""
    problems = []
    symbols = shader_symbols(project_root)
    textures = {name for name, _, _ in TEXTURES}
    materials = {name: texture for name, _, _, _, texture in MATERIALS}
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

    files, meshes = level_files()
    problems = validate_level(meshes, project_root)
    if problems:
        for problem in problems:
            print("make_level: " + problem, file=sys.stderr)
        return 1
    if args.check:
        with tempfile.TemporaryDirectory() as temp:
            write_files(temp, files)
            differing = [path for path, _ in files if not os.path.exists(os.path.join(args.out, path)) or not filecmp.cmp(os.path.join(temp, path), os.path.join(args.out, path), shallow=False)]
        if differing:
            print("make_level: the committed level differs from a rebuild: " + ", ".join(differing), file=sys.stderr)
            return 1
        print("make_level: the committed level matches a rebuild (%d files)" % len(files))
        return 0

    write_files(args.out, files)
    triangles = sum(m.triangle_count() for m in meshes)
    print("make_level: %d objects, %d triangles, %d files" % (len(meshes), triangles, len(files)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
