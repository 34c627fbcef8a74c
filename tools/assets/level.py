"""Builds every static model of the mine level, in level coordinates (y up).

Run: python3 tools/assets/level.py REPO_ROOT
"""
import math
import os
import sys

import numpy as np

import textures as tx
from levelconst import LIGHTS, MOTHER, SPAWN
from meshlib import Mesh, icosphere, lumpy, rock_mesh, write_obj, write_obj_parts
from pngio import write_png

CELL = 0.5
SKIRT_DEPTH = 4.0

# Flat floor pieces: unions of rectangles (x0, x1, z0, z1) at one height.
HALL_Y = 12.0
HALL_RECTS = [(-13.0, -0.5, -17.5, -10.5),  # start hall: room behind the spawn for the camera
              (-8.0, 2.5, -30.0, -17.5)]    # side branch: cowboy beat, food 0
ROOM_Y = 8.5
ALCOVE_X = 5.5  # the back of the alcove in the room's west wall, 2.5 from the lamp
ROOM_RECTS = [(7.5, 25.5, -15.5, 2.5), (ALCOVE_X, 7.5, -6.0, -2.0)]
PLATEAU_Y = 15.1
PLATEAU_RECTS = [(-7.5, 5.0, 24.5, 37.5)]
PALE_FLOORS = ("FloorRoom", "Path03")  # the room, and the climb with the plateau

# Descent from the hall to the room along +x: heights by x (piecewise linear).
DESCENT_X = [(-0.5, 12.0), (5.1, 9.8), (7.5, 8.5)]
DESCENT_Z = (-10.5, -15.5)

# Climb from the room's north side to the plateau: centre line, heights, half width.
CLIMB = [((9.5, 2.5), 8.5), ((9.5, 4.5), 8.5), ((14.5, 9.0), 11.0), ((15.5, 16.0), 13.3),
         ((9.2, 21.0), 15.1), ((3.0, 21.5), 15.1), ((3.0, 24.5), 15.1)]
CLIMB_HALF = 2.0


def descent_height(x):
    xs, hs = zip(*DESCENT_X)
    return float(np.interp(x, xs, hs))


class FloorSet:
    """All walkable triangles, for height queries while placing props and walls."""

    def __init__(self):
        self.tris = np.zeros((0, 3, 3))

    def add(self, mesh):
        p = np.array(mesh.pos)
        t = p[np.array(mesh.tris)]
        n = np.cross(t[:, 1] - t[:, 0], t[:, 2] - t[:, 0])
        up = n[:, 1] / np.maximum(np.linalg.norm(n, axis=1), 1e-12)
        self.tris = np.concatenate([self.tris, t[np.abs(up) > 0.5]])

    def height(self, x, z):
        """Highest floor under (x, z), or None."""
        a, b, c = self.tris[:, 0], self.tris[:, 1], self.tris[:, 2]
        v0 = c[:, [0, 2]] - a[:, [0, 2]]
        v1 = b[:, [0, 2]] - a[:, [0, 2]]
        v2 = np.array([x, z]) - a[:, [0, 2]]
        d00 = (v0 * v0).sum(1)
        d01 = (v0 * v1).sum(1)
        d11 = (v1 * v1).sum(1)
        d20 = (v2 * v0).sum(1)
        d21 = (v2 * v1).sum(1)
        den = d00 * d11 - d01 * d01
        den[den == 0] = 1e-12
        u = (d11 * d20 - d01 * d21) / den
        v = (d00 * d21 - d01 * d20) / den
        ok = (u >= -1e-6) & (v >= -1e-6) & (u + v <= 1 + 1e-6)
        if not ok.any():
            return None
        y = a[ok, 1] + u[ok] * (c[ok, 1] - a[ok, 1]) + v[ok] * (b[ok, 1] - a[ok, 1])
        return float(y.max())


def in_rects(x, z, rects):
    return any(x0 <= x <= x1 and z0 <= z <= z1 for x0, x1, z0, z1 in rects)


# Every floor edge that got a skirt, as (p0, p1, outward x z): filled while the floors are built,
# read when the edges are marked.
FLOOR_EDGES = []


def skirt(mesh, p0, p1, outward, uv_scale=0.35):
    """A vertical cliff face hanging below a floor edge (its own vertices: hard edge)."""
    FLOOR_EDGES.append((tuple(p0), tuple(p1), (float(outward[0]), float(outward[1]))))
    d = SKIRT_DEPTH
    q0 = (p0[0], p0[1] - d, p0[2])
    q1 = (p1[0], p1[1] - d, p1[2])
    length = math.dist((p0[0], p0[2]), (p1[0], p1[2]))
    u0 = (p0[0] + p0[2]) * uv_scale
    u1 = u0 + length * uv_scale
    mesh.face_quad([p0, p1, q1, q0], [(u0, p0[1] * uv_scale), (u1, p1[1] * uv_scale),
                                      (u1, q1[1] * uv_scale), (u0, q0[1] * uv_scale)],
                   np.array([outward[0], 0.0, outward[1]]))


def grid_floor(rects, height, is_seam, uv_scale=0.35):
    """Flat floor over a union of rectangles, one shared vertex per grid corner."""
    mesh = Mesh()
    x0 = min(r[0] for r in rects)
    x1 = max(r[1] for r in rects)
    z0 = min(r[2] for r in rects)
    z1 = max(r[3] for r in rects)
    nx = int(round((x1 - x0) / CELL))
    nz = int(round((z1 - z0) / CELL))
    cells = set()
    for i in range(nx):
        for k in range(nz):
            if in_rects(x0 + (i + 0.5) * CELL, z0 + (k + 0.5) * CELL, rects):
                cells.add((i, k))
    ids = {}

    def vid(i, k):
        if (i, k) not in ids:
            x, z = x0 + i * CELL, z0 + k * CELL
            ids[(i, k)] = mesh.vert((x, height, z), (x * uv_scale, z * uv_scale))
        return ids[(i, k)]
    up = np.array([0.0, 1.0, 0.0])
    for i, k in sorted(cells):
        mesh.quad(vid(i, k), vid(i + 1, k), vid(i + 1, k + 1), vid(i, k + 1), facing=up)
    for i, k in sorted(cells):
        for di, dk, a, b in ((-1, 0, (0, 0), (0, 1)), (1, 0, (1, 0), (1, 1)),
                             (0, -1, (0, 0), (1, 0)), (0, 1, (0, 1), (1, 1))):
            if (i + di, k + dk) in cells:
                continue
            pa = (x0 + (i + a[0]) * CELL, height, z0 + (k + a[1]) * CELL)
            pb = (x0 + (i + b[0]) * CELL, height, z0 + (k + b[1]) * CELL)
            mid = ((pa[0] + pb[0]) / 2 + di * 0.05, (pa[2] + pb[2]) / 2 + dk * 0.05)
            if is_seam(*mid, height):
                continue
            skirt(mesh, pa, pb, (di, dk))
    return mesh


def strip_floor(sections, mesh=None, across=0.5, uv_scale=0.35, skirts=True):
    """A ramp built from level cross-sections [(left, right, height)], shared vertices across."""
    mesh = mesh or Mesh()
    rows = []
    along = 0.0
    # one vertex count across for every section, so neighbouring rows pair up
    n = max(1, int(math.ceil(max(math.dist(l, r) for l, r, _ in sections) / across)))
    for s, (left, right, h) in enumerate(sections):
        width = math.dist(left, right)
        if s > 0:
            pl, pr, _ = sections[s - 1]
            along += math.dist(((pl[0] + pr[0]) / 2, (pl[1] + pr[1]) / 2),
                               ((left[0] + right[0]) / 2, (left[1] + right[1]) / 2))
        row = []
        for j in range(n + 1):
            t = j / n
            x = left[0] + (right[0] - left[0]) * t
            z = left[1] + (right[1] - left[1]) * t
            row.append(mesh.vert((x, h, z), ((t - 0.5) * width * uv_scale, along * uv_scale)))
        rows.append(row)
    up = np.array([0.0, 1.0, 0.0])
    for a, b in zip(rows, rows[1:]):
        for j in range(len(a) - 1):
            mesh.quad(a[j], a[j + 1], b[j + 1], b[j], facing=up)
    if skirts:
        for s in range(len(sections) - 1):
            for side in (0, 1):
                p0 = sections[s][side]
                p1 = sections[s + 1][side]
                other = sections[s][1 - side]
                out = np.array(p0) - np.array(other)
                out /= np.linalg.norm(out)
                skirt(mesh, (p0[0], sections[s][2], p0[1]), (p1[0], sections[s + 1][2], p1[1]), out)
    return mesh


def descent_sections():
    xs = sorted(set([round(x, 3) for x in np.arange(DESCENT_X[0][0], DESCENT_X[-1][0] + 1e-6, 0.5)]
                    + [x for x, _ in DESCENT_X]))
    zl, zr = DESCENT_Z
    return [((x, zl), (x, zr), descent_height(x)) for x in xs]


def climb_corners():
    """Mitered cross-sections (left, right, height) at each vertex of the climb's centre line."""
    pts = [np.array(p, float) for p, _ in CLIMB]
    hs = [h for _, h in CLIMB]
    corners = []
    for i, p in enumerate(pts):
        if i == 0 or i == len(pts) - 1:
            d = pts[1] - pts[0] if i == 0 else pts[-1] - pts[-2]
            d /= np.linalg.norm(d)
            n = np.array([-d[1], d[0]])
            w = CLIMB_HALF
        else:
            d0 = (p - pts[i - 1]) / np.linalg.norm(p - pts[i - 1])
            d1 = (pts[i + 1] - p) / np.linalg.norm(pts[i + 1] - p)
            n0 = np.array([-d0[1], d0[0]])
            n1 = np.array([-d1[1], d1[0]])
            n = (n0 + n1) / np.linalg.norm(n0 + n1)
            w = CLIMB_HALF / float(np.dot(n, n0))
        corners.append((p + n * w, p - n * w, hs[i]))
    return corners


def climb_sections():
    corners = climb_corners()
    sections = []
    for i in range(len(corners) - 1):
        (l0, r0, h0), (l1, r1, h1) = corners[i], corners[i + 1]
        length = np.linalg.norm((l0 + r0) / 2 - (l1 + r1) / 2)
        steps = max(1, int(math.ceil(length / 0.6)))
        for k in range(steps):
            t = k / steps
            sections.append((tuple(l0 + (l1 - l0) * t), tuple(r0 + (r1 - r0) * t), h0 + (h1 - h0) * t))
    l, r, h = corners[-1]
    sections.append((tuple(l), tuple(r), h))
    return sections


def build_floors():
    FLOOR_EDGES.clear()
    floors = {}
    hall_seam = lambda x, z, h: DESCENT_X[0][0] <= x <= DESCENT_X[-1][0] and \
        DESCENT_Z[1] <= z <= DESCENT_Z[0] and abs(descent_height(x) - h) < 0.02

    def room_seam(x, z, h):
        if x < 7.5 and DESCENT_Z[1] <= z <= DESCENT_Z[0]:
            return True
        return z > 2.5 and 7.5 <= x <= 11.5

    def plateau_seam(x, z, h):
        return z < 24.5 and 1.0 <= x <= 5.0
    floors["Path01"] = grid_floor(HALL_RECTS, HALL_Y, hall_seam)
    floors["Path02"] = strip_floor(descent_sections())
    floors["FloorRoom"] = grid_floor(ROOM_RECTS, ROOM_Y, room_seam)
    climb = strip_floor(climb_sections())
    climb.append(grid_floor(PLATEAU_RECTS, PLATEAU_Y, plateau_seam))
    floors["Path03"] = climb
    return floors


FLUSH_HEIGHT = 0.9  # a wall's face is flat from below the floor up to this far above it


def wall_chain(polyline, pieces, floors, seed, height=4.2, thickness=0.7, step=0.8,
               uv_scale=0.3):
    """Rough rock walls standing on the floor edge along one polyline, their faces only receding
    from the path. `pieces` [(name, first, last)] cut the chain at polyline corners into separate
    meshes that share the corner's column, so neighbouring walls meet flush, with one texture
    running on across the joint; only the chain's two ends get caps."""
    rng = np.random.default_rng(seed)
    pts = [np.array(p, float) for p in polyline]
    samples, corner_sample = [], [0]
    for a, b in zip(pts, pts[1:]):
        n = max(1, int(math.ceil(np.linalg.norm(b - a) / step)))
        for k in range(n):
            samples.append(a + (b - a) * k / n)
        corner_sample.append(len(samples))
    samples.append(pts[-1])
    # normals (mitered at corners) and the side the floor lies on
    normals = []
    for i, p in enumerate(samples):
        d = samples[min(i + 1, len(samples) - 1)] - samples[max(i - 1, 0)]
        d /= np.linalg.norm(d)
        normals.append(np.array([-d[1], d[0]]))
    inner, refs = [], []
    last_side, last_h = 1.0, None
    for p, n in zip(samples, normals):
        best = None
        for side in (1.0, -1.0):
            for dist in (0.3, 0.8):
                q = p + n * side * dist
                h = floors.height(q[0], q[1])
                if h is not None and (best is None or h > best[1]):
                    best = (side, h)
        if best is not None:
            last_side, last_h = best
        inner.append(n * last_side)
        refs.append(last_h)
    # back-fill reference heights at the start if the first samples found none
    first = next(h for h in refs if h is not None)
    refs = [first if h is None else h for h in refs]
    rows = 7
    jag = rng.random((len(samples), rows + 1))
    top_var = rng.random(len(samples))
    along = np.concatenate([[0.0], np.cumsum([np.linalg.norm(b - a)
                                               for a, b in zip(samples, samples[1:])])])
    # Each column: face points bottom to top, the back's top and bottom.
    columns = []
    for i, (p, n, h) in enumerate(zip(samples, inner, refs)):
        bottom = h - 1.2
        top = h + height + 0.8 * top_var[i]
        # The face stands straight up from below the floor's edge to above a crate's height, so
        # nothing pushed against it finds a slot between floor and wall to drop into.
        ys = [bottom] + list(np.linspace(h + FLUSH_HEIGHT, top, rows))
        face = []
        for j, y in enumerate(ys):
            t = (y - bottom) / (top - bottom)
            recess = 0.0 if j <= 1 else 0.28 * jag[i, j] * math.sin(math.pi * t) ** 0.5
            q = p - n * recess
            face.append((q[0], y, q[1]))
        q = p - n * thickness
        columns.append((face, [(q[0], top, q[1]), (q[0], bottom, q[1])]))
    up = np.array([0.0, 1.0, 0.0])
    meshes = {}
    for name, first_corner, last_corner in pieces:
        lo, hi = corner_sample[first_corner], corner_sample[last_corner]
        mesh = Mesh()
        ids = {}
        for i in range(lo, hi + 1):
            u = along[i] * uv_scale
            ids[i] = [mesh.vert(q, (u, q[1] * uv_scale)) for q in columns[i][0]]
        for i in range(lo, hi):
            fi = np.array([inner[i][0], 0.0, inner[i][1]])
            for j in range(rows):
                mesh.quad(ids[i][j], ids[i + 1][j], ids[i + 1][j + 1], ids[i][j + 1], facing=fi)
            # Back and top have vertices of their own: hard edges, so the face's shading and
            # texture never bend round onto them.
            (f0, b0), (f1, b1) = columns[i], columns[i + 1]
            u0, u1 = along[i] * uv_scale, along[i + 1] * uv_scale
            mesh.face_quad([b0[1], b1[1], b1[0], b0[0]],
                           [(u0, b0[1][1] * uv_scale), (u1, b1[1][1] * uv_scale),
                            (u1, b1[0][1] * uv_scale), (u0, b0[0][1] * uv_scale)], -fi)
            mesh.face_quad([f0[-1], f1[-1], b1[0], b0[0]],
                           [(u0, 0.0), (u1, 0.0), (u1, thickness * uv_scale),
                            (u0, thickness * uv_scale)], up)
        for i, sgn in ((lo, -1), (hi, 1)):  # caps only where the chain itself ends
            if (sgn < 0 and i != 0) or (sgn > 0 and i != len(samples) - 1):
                continue
            d = samples[min(i + 1, len(samples) - 1)] - samples[max(i - 1, 0)]
            d = d / np.linalg.norm(d) * sgn
            face, back = columns[i]
            # The cap's texture runs across the wall's thickness, not stretched along a line.
            w = thickness * uv_scale
            mesh.face_quad([face[0], face[-1], back[0], back[1]],
                           [(0.0, face[0][1] * uv_scale), (0.0, face[-1][1] * uv_scale),
                            (w, back[0][1] * uv_scale), (w, back[1][1] * uv_scale)],
                           np.array([d[0], 0.0, d[1]]))
        meshes[name] = mesh
    return meshes


# The outcome boards hang below the level, read by a camera at x -6: the cavern holds them too.
BOARD_SPACE = [(-10.2, -12.5, -12.6), (-5.0, -7.5, 2.6)]


def cavern(inside, seed=7, subdiv=4, power=4.0, margin=0.78, uv_scale=0.25):
    """The rock hollow the mine is dug into: a lumpy, box-like shell facing inwards around every
    point of `inside`, so no view out of the mine ever ends in empty space."""
    pts = np.asarray(inside, float)
    lo, hi = pts.min(axis=0), pts.max(axis=0)
    centre = (lo + hi) / 2
    radii = (hi - lo) / 2 + 3.0

    def norm(q):
        return (np.abs((q - centre) / radii) ** power).sum(axis=-1) ** (1.0 / power)
    radii *= max(1.0, float(norm(pts).max()) / margin)
    v, f = icosphere(subdiv)
    disp = lumpy(seed, 0.08)
    m = Mesh()
    for d in v:
        q = centre + d * radii / norm(centre + d * radii) * disp(d)
        ax = int(np.argmax(np.abs(d)))
        a1, a2 = [k for k in range(3) if k != ax]
        m.vert(q, (q[a1] * uv_scale, q[a2] * uv_scale))
    for a, b, c in f:
        centroid = (np.array(m.pos[a]) + np.array(m.pos[b]) + np.array(m.pos[c])) / 3
        m.tri(a, b, c, facing=centre - centroid)
    return m


def beam(mesh, p0, p1, w, h, uv_rect=None, uv_scale=1.0, up=(0.0, 1.0, 0.0)):
    """A rectangular timber between two points (its own vertices)."""
    p0 = np.asarray(p0, float)
    p1 = np.asarray(p1, float)
    ax = p1 - p0
    length = np.linalg.norm(ax)
    ax /= length
    upv = np.asarray(up, float)
    if abs(np.dot(upv, ax)) > 0.9:
        upv = np.array([1.0, 0.0, 0.0])
    s = np.cross(ax, upv)
    s /= np.linalg.norm(s)
    u = np.cross(s, ax)
    hw, hh = w / 2, h / 2
    corners = [(-hw, -hh), (hw, -hh), (hw, hh), (-hw, hh)]
    for k in range(4):
        a, b = corners[k], corners[(k + 1) % 4]
        ps = [p0 + s * a[0] + u * a[1], p0 + s * b[0] + u * b[1],
              p1 + s * b[0] + u * b[1], p1 + s * a[0] + u * a[1]]
        mid = (a[0] + b[0]) / 2 * s + (a[1] + b[1]) / 2 * u
        if uv_rect is None:
            uvs = [(0, 0), (w * uv_scale, 0), (w * uv_scale, length * uv_scale), (0, length * uv_scale)]
        else:
            u0, v0, u1, v1 = uv_rect
            uvs = [(u0, v0), (u1, v0), (u1, v1), (u0, v1)]
        mesh.face_quad(ps, uvs, mid)
    for p, sgn in ((p0, -1), (p1, 1)):
        ps = [p + s * a[0] + u * a[1] for a in corners]
        uvs = [(0, 0), (w * uv_scale, 0), (w * uv_scale, h * uv_scale), (0, h * uv_scale)] \
            if uv_rect is None else [(uv_rect[0], uv_rect[1])] * 2 + [(uv_rect[2], uv_rect[3])] * 2
        mesh.face_quad(ps, uvs, ax * sgn)


def ground(floors, x, z, default=3.0):
    h = floors.height(x, z)
    return default if h is None else h


# Where each lamp's post stands (x, z): at a path edge, an arm reaches over the lamp.
LAMP_POSTS = [(-7.03, -10.75), (2.06, -10.75), (ALCOVE_X + 0.25, -4.06), (25.25, -5.2), (16.3, 9.6),
              (10.6, 22.6), (-0.04, 37.25), (2.3, -22.58)]


def wooden_elements(floors):
    m = Mesh()
    w = 0.22
    for (lx, ly, lz), (px, pz) in zip(LIGHTS, LAMP_POSTS):
        base = ground(floors, px, pz)
        top = ly + 1.3
        beam(m, (px, base - 0.3, pz), (px, top + 0.12, pz), w, w)
        if math.dist((px, pz), (lx, lz)) > 0.2:
            beam(m, (px, top, pz), (lx, top, lz), 0.16, 0.16)
    # timber sets across the descent and along the hall and room walls
    for x in (1.2, 6.4):
        hz = descent_height(x)
        for z in (-10.68, -15.32):
            beam(m, (x, hz - 0.3, z), (x, hz + 3.3, z), w, w)
        beam(m, (x, hz + 3.2, -10.5), (x, hz + 3.2, -15.5), 0.26, 0.26)
    for x in (-10.0, -4.0):
        beam(m, (x, HALL_Y - 0.3, -10.68), (x, HALL_Y + 3.6, -10.68), w, w)
    beam(m, (-12.8, HALL_Y + 3.5, -10.68), (-0.5, HALL_Y + 3.5, -10.68), 0.26, 0.26)
    for z in (-20.0, -27.0):
        for x in (-7.8, 2.3):
            beam(m, (x, HALL_Y - 0.3, z), (x, HALL_Y + 3.6, z), w, w)
        beam(m, (-7.8, HALL_Y + 3.5, z), (2.3, HALL_Y + 3.5, z), 0.26, 0.26)
    for x in (12.0, 17.0, 22.0):
        for z in (-15.32, 2.32):
            beam(m, (x, ROOM_Y - 0.3, z), (x, ROOM_Y + 3.6, z), w, w)
        beam(m, (x, ROOM_Y + 3.5, -15.5), (x, ROOM_Y + 3.5, 2.5), 0.26, 0.26)
    # a frame on the plateau behind the mother
    for x in (-4.0, 3.0):
        beam(m, (x, PLATEAU_Y - 0.3, 37.3), (x, PLATEAU_Y + 4.0, 37.3), w, w)
    beam(m, (-4.2, PLATEAU_Y + 3.9, 37.3), (3.2, PLATEAU_Y + 3.9, 37.3), 0.26, 0.26)
    return m


def lamps():
    """Caged miner's lanterns: a glass globe glowing round each light, a shade, a cable."""
    m = Mesh()
    glow = (0.02, 0.02, 0.48, 0.98)  # the atlas's glowing half: white-hot middle, amber ends
    metal = (0.55, 0.05, 0.95, 0.95)
    rx, ry = 0.16, 0.21
    for lx, ly, lz in LIGHTS:
        globe = rock_mesh((lx, ly, lz), (rx, ry, rx), seed=1, subdiv=2, amount=0.0)
        globe.uv = [(glow[0] + (glow[2] - glow[0]) * (0.5 + 0.45 * math.atan2(p[2] - lz, p[0] - lx) / math.pi),
                     glow[1] + (glow[3] - glow[1]) * (0.5 + 0.48 * (p[1] - ly) / ry)) for p in globe.pos]
        m.append(globe)
        beam(m, (lx, ly - ry - 0.02, lz), (lx, ly - ry + 0.03, lz), 0.2, 0.2, uv_rect=metal)  # base
        beam(m, (lx, ly + ry - 0.04, lz), (lx, ly + ry + 0.04, lz), 0.26, 0.26, uv_rect=metal)  # cap
        beam(m, (lx, ly + ry + 0.04, lz), (lx, ly + ry + 0.1, lz), 0.42, 0.42, uv_rect=metal)  # shade
        beam(m, (lx, ly + ry + 0.1, lz), (lx, ly + 1.3, lz), 0.03, 0.03, uv_rect=metal)  # cable
        for a in range(4):  # wire cage
            ang = a * math.pi / 2 + math.pi / 4
            ox, oz = math.cos(ang) * (rx + 0.03), math.sin(ang) * (rx + 0.03)
            beam(m, (lx + ox, ly - ry, lz + oz), (lx + ox, ly + ry, lz + oz), 0.02, 0.02, uv_rect=metal)
    return m


RAIL_Z = -3.5


def rails():
    m = Mesh()
    iron = (0.02, 0.02, 0.48, 0.98)
    wood_uv = (0.52, 0.02, 0.98, 0.98)
    x0, x1 = 14.5, 25.45
    for dz in (-0.35, 0.35):
        m.box((x0, ROOM_Y + 0.05, RAIL_Z + dz - 0.03), (x1, ROOM_Y + 0.12, RAIL_Z + dz + 0.03),
              uv_scale=None, uv_rect=iron)
    x = x0 + 0.2
    while x < x1:
        m.box((x - 0.08, ROOM_Y, RAIL_Z - 0.5), (x + 0.08, ROOM_Y + 0.05, RAIL_Z + 0.5),
              uv_scale=None, uv_rect=wood_uv)
        x += 0.6
    return m


def mine_cart():
    m = Mesh()
    cx, cz = 19.5, RAIL_Z
    y0 = ROOM_Y + 0.12 + 0.3  # tub floor above the wheels
    hx, hz = 0.75, 0.5
    t = 0.05
    s = 0.8
    m.box((cx - hx, y0, cz - hz), (cx + hx, y0 + t, cz + hz), uv_scale=s)
    m.box((cx - hx - 0.1, y0, cz - hz), (cx - hx, y0 + 0.7, cz + hz), uv_scale=s)
    m.box((cx + hx, y0, cz - hz), (cx + hx + 0.1, y0 + 0.7, cz + hz), uv_scale=s)
    m.box((cx - hx, y0, cz - hz - 0.1), (cx + hx, y0 + 0.7, cz - hz), uv_scale=s)
    m.box((cx - hx, y0, cz + hz), (cx + hx, y0 + 0.7, cz + hz + 0.1), uv_scale=s)
    for bx in (-0.5, 0.5):
        beam(m, (cx + bx, y0 - 0.12, cz - 0.42), (cx + bx, y0 - 0.12, cz + 0.42), 0.06, 0.06, uv_scale=s)
        for dz in (-0.35, 0.35):  # wheels as short octagonal-ish drums
            wheel = rock_mesh((cx + bx, ROOM_Y + 0.12 + 0.15, cz + dz), (0.15, 0.15, 0.05), seed=3,
                              subdiv=1, amount=0.0, uv_scale=s)
            m.append(wheel)
    return m


def container():
    m = Mesh()
    lo = np.array([22.4, ROOM_Y, -15.2])
    hi = np.array([25.3, ROOM_Y + 1.6, -13.0])
    m.box(lo, hi, uv_scale=0.5)
    for x in np.arange(lo[0] + 0.3, hi[0] - 0.1, 0.5):  # ribs on the long side
        m.box((x - 0.04, lo[1] + 0.05, hi[2]), (x + 0.04, hi[1] - 0.05, hi[2] + 0.05), uv_scale=0.5)
    return m, (lo, hi + np.array([0.0, 0.0, 0.05]))


def debris(floors):
    m = Mesh()
    cx, cz = -10.4, -11.6
    m.append(rock_mesh((cx, HALL_Y - 0.2, cz), (0.9, 0.6, 0.7), seed=5, amount=0.3, uv_scale=0.6,
                       flat_bottom=HALL_Y - 0.05))
    rng = np.random.default_rng(9)
    for k in range(6):
        a = rng.random() * math.pi
        l = 0.8 + rng.random() * 0.8
        px, pz = cx + (rng.random() - 0.5) * 1.0, cz + (rng.random() - 0.5) * 0.8
        y = HALL_Y + 0.25 + rng.random() * 0.3
        beam(m, (px - math.cos(a) * l / 2, y, pz - math.sin(a) * l / 2),
             (px + math.cos(a) * l / 2, y + 0.15, pz + math.sin(a) * l / 2), 0.14, 0.08,
             uv_rect=(0.55, 0.05, 0.95, 0.95))
    coll = Mesh()
    lo = (cx - 1.0, HALL_Y - 0.3, cz - 0.9)
    hi = (cx + 1.0, HALL_Y + 0.75, min(cz + 0.9, -10.55))
    coll.box(lo, hi, uv_scale=None)
    return m, coll


def fence(floors):
    m = Mesh()
    runs = [
        # The descent's open side and the start hall's east edge, round the drop between them
        # and the side branch, which is walled off from the branch too.
        [(7.45, -15.38), (-0.62, -15.38), (-0.62, -17.62), (2.38, -17.62)],
        # The side branch's east edge, leaving the gap by the hall open: the way to fall off.
        [(2.38, -20.0), (2.38, -27.0)],
        [(-7.38, 31.5), (-7.38, 36.0)]]  # the plateau's west rim
    corners = climb_corners()

    def climb_edge(side, first, last, start_gap=0.0, end_gap=0.0):
        """One side of the climb (0: the corners' first point, 1: their second) from corner
        `first` to corner `last`, just inside the edge, cut short at its ends by the gaps."""
        pts = [c[side] + (c[1 - side] - c[side]) * 0.03 for c in corners[first:last + 1]]
        if start_gap:
            pts[0] = pts[0] + (pts[1] - pts[0]) / np.linalg.norm(pts[1] - pts[0]) * start_gap
        if end_gap:
            pts[-1] = pts[-1] + (pts[-2] - pts[-1]) / np.linalg.norm(pts[-2] - pts[-1]) * end_gap
        return [tuple(p) for p in pts]
    # The climb's outer (east) edge on its first two ramps keeps the tall fence; every other
    # open side of the climb, the narrowest way over the drop, gets a low rail, from the room's
    # doorway to the plateau's.
    last = len(corners) - 1
    runs.append(climb_edge(1, 1, 3))
    low_runs = [climb_edge(1, 0, 1, start_gap=0.15, end_gap=0.12),
                climb_edge(1, 3, last, start_gap=0.12, end_gap=0.15),
                climb_edge(0, 0, last, start_gap=0.15, end_gap=0.15)]
    for run, post, rails in [(r, 0.8, (0.3, 0.65)) for r in runs] + \
            [(r, 0.45, (0.36,)) for r in low_runs]:
        pts = []
        for a, b in zip(run, run[1:]):
            n = max(1, int(math.ceil(math.dist(a, b) / 1.0)))
            for k in range(n):
                pts.append((a[0] + (b[0] - a[0]) * k / n, a[1] + (b[1] - a[1]) * k / n))
        pts.append(run[-1])
        tops = []
        for x, z in pts:
            h = floors.height(x, z)
            if h is None:
                raise ValueError("fence post off the floor at %.2f %.2f" % (x, z))
            beam(m, (x, h - 0.2, z), (x, h + post, z), 0.1, 0.1, uv_scale=1.2)
            tops.append((x, h, z))
        for a, b in zip(tops, tops[1:]):
            for dy in rails:
                beam(m, (a[0], a[1] + dy, a[2]), (b[0], b[1] + dy, b[2]), 0.05, 0.12, uv_scale=1.2)
    return m


def near_polyline(x, z, polys, reach):
    for poly in polys:
        for a, b in zip(poly, poly[1:]):
            a, b, q = np.array(a, float), np.array(b, float), np.array((x, z))
            t = np.clip(np.dot(q - a, b - a) / max(np.dot(b - a, b - a), 1e-12), 0, 1)
            if np.linalg.norm(a + (b - a) * t - q) < reach:
                return True
    return False


def open_edges(wall_polys):
    """The floor edges with no wall standing on them: where the way drops into the cavern."""
    edges = []
    for p0, p1, out in FLOOR_EDGES:
        mx, mz = (p0[0] + p1[0]) / 2, (p0[2] + p1[2]) / 2
        if not near_polyline(mx, mz, wall_polys, 0.45):
            edges.append((p0, p1, out))
    return edges


# The way from the foot of the ramp through the room, up the climb and across the plateau (the
# mother route's own points, clear of every hazard), marked by glowing studs in the floor.
WAY = [(8.5, -12.0), (8.3, -7.4), (9.8, 1.5), (9.5, 4.5), (14.5, 9.0), (15.5, 16.0), (9.2, 21.0),
       (3.0, 21.5), (3.0, 24.5), (3.2, 30.5), (1.2, 31.6)]
WAY_STEP = 1.6
# Lanterns that show the way: at the climb's foot (on the end of the room's north wall), at its
# high bend and where it reaches the plateau. (x, z, height above the floor)
WAY_LANTERNS = [(11.65, 2.35, 1.9), (17.25, 16.3, 1.6), (5.05, 23.9, 1.6)]
# A lantern standing just behind the sleeping mother (as seen from the plateau's entrance), and a
# crescent of glowing stones round her back: her dark shape reads against their soft glow from
# the far end of the plateau. They glow by their own light; no lamp of the level moves.
MOTHER_LANTERN = (-1.2, 33.7, 1.5)
MOTHER_GLOW_RADII = (2.3, 1.5)  # round her middle, along x (her length) and z
MOTHER_GLOW_STONES = 9
# Dim lanterns in the room's far corners, so its floor and corners read.
CORNER_LANTERNS = [(7.8, -15.2, 2.2), (25.2, -15.2, 2.2), (25.2, 2.2, 2.2), (19.0, 2.2, 2.2)]


def way_marks(floors, wall_polys):
    """Decoration that marks the way, drawn unlit-bright by its own glow: lit rims and pale edge
    stones along every open edge, studs along the way to the mother and lanterns. No collision."""
    rim, stones, studs, glass, iron, halo = Mesh(), Mesh(), Mesh(), Mesh(), Mesh(), Mesh()
    up = np.array([0.0, 1.0, 0.0])
    rng = np.random.default_rng(17)
    for p0, p1, out in open_edges(wall_polys):
        a, b = np.array(p0, float), np.array(p1, float)
        inward = -np.array([out[0], 0.0, out[1]])
        # A lit rim: a thin glowing band on the floor right at the edge.
        lift = np.array([0.0, 0.012, 0.0])
        quad = [a + lift + inward * 0.02, b + lift + inward * 0.02, b + lift + inward * 0.075,
                a + lift + inward * 0.075]
        rim.face_quad(quad, [(0, 0), (1, 0), (1, 1), (0, 1)], up)
        # Edge stones a hand inside it.
        length = float(np.linalg.norm(b - a))
        n = max(1, int(round(length / 0.5)))
        for k in range(n):
            c = a + (b - a) * (k + 0.5) / n + inward * (0.16 + 0.04 * rng.random())
            r = 0.06 + 0.03 * rng.random()
            stones.append(rock_mesh((c[0], c[1] + 0.02, c[2]), (r, r * 0.7, r * 1.1),
                                    seed=300 + len(stones.pos) % 97, subdiv=0, amount=0.25,
                                    uv_scale=2.0, flat_bottom=c[1] - 0.01))
    for a, b in zip(WAY, WAY[1:]):
        a, b = np.array(a, float), np.array(b, float)
        n = max(1, int(round(np.linalg.norm(b - a) / WAY_STEP)))
        for k in range(n):
            x, z = a + (b - a) * k / n
            h = floors.height(x, z)
            if h is None:
                raise ValueError("way stud off the floor at %.2f %.2f" % (x, z))
            stud = rock_mesh((x, h + 0.005, z), (0.085, 0.03, 0.085), seed=5, subdiv=0, amount=0.0,
                             uv_scale=4.0, flat_bottom=h + 0.003)
            studs.append(stud)
    mx, _, mz = MOTHER
    for k in range(MOTHER_GLOW_STONES):
        # From her left through behind her to her right: nothing glows between her and the way in.
        a = math.pi * (-0.1 + 1.2 * k / (MOTHER_GLOW_STONES - 1))
        x, z = mx + MOTHER_GLOW_RADII[0] * math.cos(a), mz + MOTHER_GLOW_RADII[1] * math.sin(a)
        h = floors.height(x, z)
        if h is None:
            raise ValueError("glow stone off the floor at %.2f %.2f" % (x, z))
        r = 0.15 + 0.04 * (k % 3)
        halo.append(rock_mesh((x, h + r * 0.35, z), (r, r * 0.6, r * 1.1), seed=40 + k, subdiv=1,
                              amount=0.2, uv_scale=3.0, flat_bottom=h + 0.003))
    for (x, z, height), bright in [(l, True) for l in WAY_LANTERNS + [MOTHER_LANTERN]] + \
            [(l, False) for l in CORNER_LANTERNS]:
        h = ground(floors, x, z, ROOM_Y)
        y = h + height
        r = 0.18 if bright else 0.14
        globe = rock_mesh((x, y, z), (r, r * 1.3, r), seed=1, subdiv=1, amount=0.0, uv_scale=3.0)
        glass.append(globe)
        beam(iron, (x, y + r * 1.3 - 0.03, z), (x, y + r * 1.3 + 0.05, z), 0.3, 0.3, uv_scale=2.0)
        beam(iron, (x, y - r * 1.3 - 0.03, z), (x, y - r * 1.3 + 0.02, z), 0.2, 0.2, uv_scale=2.0)
        if bright:  # a post down to the floor
            beam(iron, (x, h - 0.1, z), (x, y - r * 1.3, z), 0.07, 0.07, uv_scale=2.0)
    return [("wayGlass", glass, "wayGlow.png", 0.3, (2.6, 2.6, 2.6)),
            ("wayStud", studs, "wayGlow.png", 0.3, (1.7, 1.7, 1.7)),
            ("motherGlow", halo, "wayGlow.png", 0.3, (2.2, 2.2, 2.2)),
            ("edgeRim", rim, "edgeRim.png", 0.1, (1.25, 1.25, 1.25)),
            ("edgeStone", stones, "edgeStone.png", 0.2, (0.3, 0.3, 0.3)),
            ("wayIron", iron, "wayIron.png", 0.5, (0.0, 0.0, 0.0))]


BOXES = [(-5.8, HALL_Y, -11.3), (-4.9, HALL_Y, -11.25), (18.0, ROOM_Y, 1.5), (23.0, ROOM_Y, -11.4)]
SMALL_ROCKS = [((-5.2, HALL_Y, -26.0), 0.22), ((3.6, PLATEAU_Y, 34.0), 0.28), ((-6.0, PLATEAU_Y, 26.2), 0.35)]


def crate(pos, size=0.5):
    m = Mesh()
    x, y, z = pos
    h = size / 2
    m.box((x - h, y + 0.005, z - h), (x + h, y + 0.005 + size, z + h), uv_scale=None)
    return m


def small_rock(pos, r, seed):
    x, y, z = pos
    return rock_mesh((x, y + r * 0.8 + 0.005, z), (r, r * 0.8, r * 1.1), seed=seed, subdiv=1,
                     amount=0.2, uv_scale=1.5)


def rocks(floors):
    m = Mesh()
    specs = [((-12.7, HALL_Y, -13.0), (0.9, 1.8, 1.2)), ((-7.9, HALL_Y, -30.2), (1.2, 1.6, 0.9)),
             ((2.2, HALL_Y, -29.7), (1.1, 1.2, 0.9)), ((-7.9, HALL_Y, -23.0), (0.8, 1.3, 0.9)),
             ((25.2, ROOM_Y, 2.1), (1.3, 1.8, 1.0)), ((15.4, ROOM_Y, 2.4), (1.2, 1.4, 0.7)),
             ((14.2, ROOM_Y, -15.3), (1.1, 1.3, 0.6)), ((-7.2, PLATEAU_Y, 37.2), (1.6, 2.2, 1.2)),
             ((4.7, PLATEAU_Y, 37.1), (1.2, 1.6, 1.1)), ((-7.3, PLATEAU_Y, 24.8), (1.2, 1.4, 1.0))]
    for k, (c, r) in enumerate(specs):
        m.append(rock_mesh(c, r, seed=100 + k, subdiv=2, amount=0.3, uv_scale=0.5))
    return m


def hazard_marker():
    m = Mesh()
    m.box((-0.15, -0.15, -0.15), (0.15, 0.15, 0.15), uv_scale=None)
    return m


def fish():
    """The food: a little fish, centred on the origin, about 0.32 long."""
    m = rock_mesh((0.0, 0.0, 0.0), (0.12, 0.07, 0.035), seed=2, subdiv=2, amount=0.0)
    m.uv = [(0.5 + p[0] / 0.3, 0.5 + p[1] / 0.18) for p in m.pos]
    tail = Mesh()
    a = tail.vert((-0.1, 0.0, 0.0), (0.1, 0.5))
    b = tail.vert((-0.2, 0.08, 0.0), (0.02, 0.9))
    c = tail.vert((-0.2, -0.08, 0.0), (0.02, 0.1))
    tail.tri(a, b, c, facing=np.array([0, 0, 1.0]))
    a2 = tail.vert((-0.1, 0.0, 0.0), (0.1, 0.5))
    b2 = tail.vert((-0.2, 0.08, 0.0), (0.02, 0.9))
    c2 = tail.vert((-0.2, -0.08, 0.0), (0.02, 0.1))
    tail.tri(a2, b2, c2, facing=np.array([0, 0, -1.0]))
    m.append(tail)
    return m


def fish_texture(size=128):
    v = np.linspace(1, 0, size)[:, None] * np.ones((1, size))
    u = np.ones((size, 1)) * np.linspace(0, 1, size)[None, :]
    belly = np.clip((0.5 - v) * 3 + 0.5, 0, 1)[..., None]
    img = np.array([0.95, 0.45, 0.15]) * (1 - belly) + np.array([0.95, 0.9, 0.8]) * belly
    spots = tx.value_noise(size, 16, 7) > 0.75
    img = np.where(spots[..., None], img * 0.6, img)
    eye = (u - 0.88) ** 2 + (v - 0.58) ** 2 < 0.0015
    return np.where(eye[..., None], np.array([0.05, 0.05, 0.05]), img)


def normal_cube():
    m = Mesh()
    m.box((-6.35, 12.6, -11.15), (-5.75, 13.2, -10.55), uv_scale=None)
    return m


def lamp_atlas(size=128):
    """Left half: lantern glass, white-hot round the flame and amber towards cap and base (its
    own light keeps it bright enough to glow). Right half: rusted metal."""
    img = np.zeros((size, size, 3))
    half = size // 2
    v = np.abs(np.linspace(-1, 1, size))[:, None, None]
    hot = np.array([1.0, 0.93, 0.72])
    amber = np.array([0.62, 0.36, 0.10])
    t = np.clip(v * 1.3, 0, 1) ** 1.5
    img[:, :half] = hot * (1 - t) + amber * t
    img[:, :half] *= (0.94 + 0.06 * tx.value_noise(size, 8, 3)[:, :half, None])
    img[:, half:] = tx.rust(size, 5)[:, half:] * 0.6
    return img


def way_glow_texture(size=32):
    """Warm lantern light, white-hot in the middle of the texture, amber at its edges."""
    v = np.abs(np.linspace(-1, 1, size))
    t = np.clip(np.maximum(v[:, None], v[None, :]) * 1.2, 0, 1)[..., None]
    return np.array([1.0, 0.9, 0.66]) * (1 - t) + np.array([0.85, 0.5, 0.16]) * t


def edge_stone_texture(size=64):
    """Pale limestone, so the stones at the edges stand out against the dark drop."""
    n = tx.fbm(size, 8, 3, 77)[..., None]
    return np.clip(np.array([0.78, 0.76, 0.70]) * (0.8 + 0.3 * n), 0, 1)


def atlas2(left, right):
    size = left.shape[0]
    img = np.array(left)
    img[:, size // 2:] = right[:, size // 2:]
    return img


def write_all(root):
    out = lambda *p: os.path.join(root, *p)
    floors = build_floors()
    fs = FloorSet()
    for m in floors.values():
        fs.add(m)

    os.makedirs(out("Models", "Floor"), exist_ok=True)
    dirt = tx.dirt(512)
    write_png(out("Models", "Floor", "mineFloor.png"), dirt)
    # The room, the climb and the plateau lie far from the lamps: a paler floor there that
    # gives off a little light of its own.
    write_png(out("Models", "Floor", "mineFloorPale.png"), np.clip(dirt * 1.2 + 0.03, 0, 1))
    for name, mesh in floors.items():
        if name in PALE_FLOORS:
            write_obj(out("Models", "Floor", name + ".obj"), mesh, "mineFloorPale",
                      {"diffuse": "mineFloorPale.png"}, ks=0.1, ke=(0.1, 0.1, 0.1))
        else:
            write_obj(out("Models", "Floor", name + ".obj"), mesh, "mineFloor",
                      {"diffuse": "mineFloor.png"}, ks=0.1)

    rock_d, _, rock_n = tx.rock(512, 1)
    # Chains of walls that meet end to end, each cut into the level's wall models at corners.
    chains = [
        ([(2.5, -27.0), (2.5, -30.0), (-8.0, -30.0), (-8.0, -17.5), (-13.0, -17.5),
          (-13.0, -10.5), (-0.5, -10.5), (7.5, -10.5),
          # an alcove keeps the room's west wall clear of the lamp hanging beside it
          (7.5, -6.0), (ALCOVE_X, -6.0), (ALCOVE_X, -2.0), (7.5, -2.0), (7.5, 2.5)],
         [("Wall02", 0, 3), ("Wall01", 3, 6), ("Wall03", 6, 12)], 50),
        ([(7.5, -15.5), (25.5, -15.5), (25.5, -8.0)], [("Wall04", 0, 2)], 53),
        ([(25.5, 0.0), (25.5, 2.5), (11.5, 2.5)], [("Wall05", 0, 2)], 54),
        ([(1.0, 24.5), (-7.5, 24.5), (-7.5, 31.0)], [("Wall06", 0, 2)], 55),
        # the plateau's far side: north and east rims join Wall06 as a second run
        ([(-7.5, 37.5), (5.0, 37.5), (5.0, 24.5)], [("Wall06b", 0, 2)], 99),
    ]
    wdir = out("Models", "Walls")
    os.makedirs(wdir, exist_ok=True)
    write_png(os.path.join(wdir, "rockWall_diffuse.png"), rock_d)
    write_png(os.path.join(wdir, "rockWall_normal.png"), rock_n)
    # No specular map: the normal-mapping program reads its normal map from unit 1, and the
    # game binds a mesh's maps to units in the order diffuse, specular, normal.
    rock_maps = {"diffuse": "rockWall_diffuse.png", "normal": "rockWall_normal.png"}
    meshes = {}
    for poly, pieces, seed in chains:
        meshes.update(wall_chain(poly, pieces, fs, seed))
    meshes["Wall06"].append(meshes.pop("Wall06b"))
    wall_polys = [poly for poly, _, _ in chains]
    inside = [p for m in list(meshes.values()) + list(floors.values()) for p in m.pos]
    inside += [(x, y + 1.5, z) for x, y, z in LIGHTS] + BOARD_SPACE
    meshes["Wall02"].append(cavern(inside))
    for name, mesh in sorted(meshes.items()):
        write_obj(os.path.join(wdir, name + ".obj"), mesh, "rockWall", rock_maps, ks=0.4)

    rdir = out("Models", "Single Elements", "Rock")
    os.makedirs(rdir, exist_ok=True)
    d2, _, n2 = tx.rock(256, 2)
    write_png(os.path.join(rdir, "rock_diffuse.png"), d2)
    write_png(os.path.join(rdir, "rock_normal.png"), n2)
    write_obj(os.path.join(rdir, "Rocks.obj"), rocks(fs), "rock",
              {"diffuse": "rock_diffuse.png", "normal": "rock_normal.png"}, ks=0.4)

    sdir = out("Models", "Single Elements")
    write_png(os.path.join(sdir, "timber.png"), tx.wood(256, 21))
    write_obj(os.path.join(sdir, "woodenElements.obj"), wooden_elements(fs), "timber",
              {"diffuse": "timber.png"}, ks=0.1)

    ldir = out("Models", "Lights")
    os.makedirs(ldir, exist_ok=True)
    write_png(os.path.join(ldir, "lamp.png"), lamp_atlas(128))
    write_obj(os.path.join(ldir, "MultipleLights.obj"), lamps(), "lamp", {"diffuse": "lamp.png"}, ks=0.8)
    write_png(os.path.join(ldir, "wayGlow.png"), way_glow_texture())
    write_png(os.path.join(ldir, "edgeRim.png"), np.full((8, 8, 3), (0.62, 0.78, 0.86)))
    write_png(os.path.join(ldir, "edgeStone.png"), edge_stone_texture())
    write_png(os.path.join(ldir, "wayIron.png"), tx.rust(64, 39) * 0.6)
    write_obj_parts(os.path.join(ldir, "wayMarks.obj"),
                    [(name, mesh, {"diffuse": tex}, ks, ke)
                     for name, mesh, tex, ks, ke in way_marks(fs, wall_polys)])

    cdir = out("Models", "Single Elements", "Container")
    os.makedirs(cdir, exist_ok=True)
    cont, (clo, chi) = container()
    write_png(os.path.join(cdir, "container.png"), tx.rust(256, 33))
    write_obj(os.path.join(cdir, "container.obj"), cont, "container", {"diffuse": "container.png"}, ks=0.3)

    ddir = out("Models", "Single Elements", "Debris")
    os.makedirs(ddir, exist_ok=True)
    deb, deb_coll = debris(fs)
    write_png(os.path.join(ddir, "debris.png"), atlas2(tx.rock(128, 4)[0], tx.wood(128, 8)))
    write_obj(os.path.join(ddir, "debris2.obj"), deb, "debris", {"diffuse": "debris.png"})

    pdir = out("PhysX", "Collision", "OtherElems")
    os.makedirs(pdir, exist_ok=True)
    grey = np.full((8, 8, 3), 0.5)
    write_png(os.path.join(pdir, "collision.png"), grey)
    cc = Mesh()
    cc.box(clo, chi, uv_scale=None)
    write_obj(os.path.join(pdir, "containerCube.obj"), cc, "collision", {"diffuse": "collision.png"})
    write_obj(os.path.join(pdir, "debris.obj"), deb_coll, "collision", {"diffuse": "collision.png"})

    mdir = out("Models", "Single Elements", "MineCart")
    os.makedirs(mdir, exist_ok=True)
    write_png(os.path.join(mdir, "cart.png"), tx.rust(256, 35))
    write_obj(os.path.join(mdir, "mineCart.obj"), mine_cart(), "cart", {"diffuse": "cart.png"}, ks=0.3)
    write_png(os.path.join(mdir, "rails.png"), atlas2(tx.rust(128, 37) * 0.8, tx.wood(128, 9)))
    write_obj(os.path.join(mdir, "rails.obj"), rails(), "rails", {"diffuse": "rails.png"}, ks=0.3)

    fdir = out("Models", "Single Elements", "Fence")
    os.makedirs(fdir, exist_ok=True)
    # Pale timber: the rails mark the edges of the way in the dark.
    write_png(os.path.join(fdir, "fence.png"), tx.wood(128, 12, tint=(0.72, 0.58, 0.40)))
    write_obj(os.path.join(fdir, "fence.obj"), fence(fs), "fence", {"diffuse": "fence.png"}, ks=0.1)

    bdir = out("Models", "Single Elements", "Box")
    os.makedirs(bdir, exist_ok=True)
    write_png(os.path.join(bdir, "crate.png"), tx.crate(256))
    for k, pos in enumerate(BOXES):
        write_obj(os.path.join(bdir, "box%02d.obj" % (k + 1)), crate(pos), "crate",
                  {"diffuse": "crate.png"}, ks=0.1)
    cd, cs, cn = tx.rock(128, 6)
    write_png(os.path.join(bdir, "normalCube_diffuse.png"), cd)
    write_png(os.path.join(bdir, "normalCube_specular.png"), cs)
    write_png(os.path.join(bdir, "normalCube_normal.png"), cn)
    write_obj(os.path.join(bdir, "normalCube.obj"), normal_cube(), "normalCube",
              {"diffuse": "normalCube_diffuse.png", "specular": "normalCube_specular.png",
               "normal": "normalCube_normal.png"}, ks=0.5)

    mrdir = out("Models", "Single Elements", "MoveableRocks")
    os.makedirs(mrdir, exist_ok=True)
    write_png(os.path.join(mrdir, "smallRock.png"), tx.rock(128, 3)[0])
    for k, (pos, r) in enumerate(SMALL_ROCKS):
        write_obj(os.path.join(mrdir, "smallRock%02d.obj" % (k + 1)), small_rock(pos, r, 200 + k),
                  "smallRock", {"diffuse": "smallRock.png"}, ks=0.2)

    hdir = out("Models", "Single Elements", "Cubes")
    os.makedirs(hdir, exist_ok=True)
    write_png(os.path.join(hdir, "hazard.png"), tx.stripes(128))
    write_obj(os.path.join(hdir, "cube.obj"), hazard_marker(), "hazard", {"diffuse": "hazard.png"})

    fodir = out("Models", "Single Elements", "Food")
    os.makedirs(fodir, exist_ok=True)
    write_png(os.path.join(fodir, "fish.png"), fish_texture())
    write_obj(os.path.join(fodir, "Food.obj"), fish(), "fish", {"diffuse": "fish.png"}, ks=0.6)
    return fs


if __name__ == "__main__":
    write_all(sys.argv[1])
