"""A small indexed-mesh builder and a deterministic Wavefront OBJ/MTL writer."""
import os

import numpy as np


class Mesh:
    def __init__(self):
        self.pos = []
        self.uv = []
        self.tris = []
        self.smooth = True  # per-vertex normals averaged over the triangles sharing a vertex

    def vert(self, p, uv=(0.0, 0.0)):
        self.pos.append((float(p[0]), float(p[1]), float(p[2])))
        self.uv.append((float(uv[0]), float(uv[1])))
        return len(self.pos) - 1

    def tri(self, a, b, c, facing=None):
        """Add a triangle; if `facing` is given the winding is made counter-clockwise seen from it."""
        if facing is not None:
            pa, pb, pc = (np.array(self.pos[i]) for i in (a, b, c))
            n = np.cross(pb - pa, pc - pa)
            if np.dot(n, facing) < 0:
                b, c = c, b
        self.tris.append((a, b, c))

    def quad(self, a, b, c, d, facing=None):
        self.tri(a, b, c, facing)
        self.tri(a, c, d, facing)

    def face_quad(self, ps, uvs, facing):
        """A quad with its own four vertices (hard edges)."""
        ids = [self.vert(p, t) for p, t in zip(ps, uvs)]
        self.quad(*ids, facing=np.asarray(facing, float))

    def append(self, other):
        off = len(self.pos)
        self.pos += other.pos
        self.uv += other.uv
        self.tris += [(a + off, b + off, c + off) for a, b, c in other.tris]

    def box(self, lo, hi, uv_scale=1.0, uv_rect=(0, 0, 1, 1)):
        """Axis-aligned box with outward faces; UVs in world units (or the given atlas rect)."""
        lo = np.asarray(lo, float)
        hi = np.asarray(hi, float)
        u0, v0, u1, v1 = uv_rect
        for axis in range(3):
            for side in (0, 1):
                n = np.zeros(3)
                n[axis] = 1 if side else -1
                a1, a2 = [k for k in range(3) if k != axis]
                corners = []
                for s1, s2 in ((0, 0), (1, 0), (1, 1), (0, 1)):
                    p = np.array(lo)
                    p[axis] = hi[axis] if side else lo[axis]
                    p[a1] = hi[a1] if s1 else lo[a1]
                    p[a2] = hi[a2] if s2 else lo[a2]
                    corners.append(p)
                if uv_scale is None:
                    uvs = [(u0 + (u1 - u0) * s1, v0 + (v1 - v0) * s2)
                           for s1, s2 in ((0, 0), (1, 0), (1, 1), (0, 1))]
                else:
                    uvs = [(c[a1] * uv_scale, c[a2] * uv_scale) for c in corners]
                self.face_quad(corners, uvs, n)

    def transformed(self, m):
        out = Mesh()
        p = np.c_[np.array(self.pos), np.ones(len(self.pos))] @ np.asarray(m).T
        out.pos = [tuple(r[:3]) for r in p]
        out.uv = list(self.uv)
        out.tris = list(self.tris)
        return out

    def normals(self):
        p = np.array(self.pos)
        t = np.array(self.tris)
        fn = np.cross(p[t[:, 1]] - p[t[:, 0]], p[t[:, 2]] - p[t[:, 0]])
        vn = np.zeros_like(p)
        for k in range(3):
            np.add.at(vn, t[:, k], fn)
        ln = np.linalg.norm(vn, axis=1, keepdims=True)
        ln[ln == 0] = 1
        return vn / ln

    def bounds(self):
        p = np.array(self.pos)
        return p.min(axis=0), p.max(axis=0)


def write_obj(path, mesh, material, textures, ks=0.2, ns=32.0, ke=None):
    """Write one mesh with one material. textures: dict with 'diffuse', optional 'specular', 'normal';
    ke: the material's emissive colour, if it glows."""
    os.makedirs(os.path.dirname(path), exist_ok=True)
    base = os.path.splitext(os.path.basename(path))[0]
    mtl = base + ".mtl"
    vn = mesh.normals()
    lines = ["# Oskra mine asset, written by tools/assets", "mtllib %s" % mtl, "o %s" % base]
    lines += ["v %.5f %.5f %.5f" % p for p in mesh.pos]
    lines += ["vt %.5f %.5f" % t for t in mesh.uv]
    lines += ["vn %.4f %.4f %.4f" % tuple(n) for n in vn]
    lines += ["usemtl %s" % material, "s 1" if mesh.smooth else "s off"]
    for a, b, c in mesh.tris:
        a, b, c = a + 1, b + 1, c + 1
        lines.append("f %d/%d/%d %d/%d/%d %d/%d/%d" % (a, a, a, b, b, b, c, c, c))
    with open(path, "w") as f:
        f.write("\n".join(lines) + "\n")
    m = ["# Oskra mine material", "newmtl %s" % material, "Ns %.1f" % ns, "Ka 1.000 1.000 1.000",
         "Kd 1.000 1.000 1.000", "Ks %.3f %.3f %.3f" % (ks, ks, ks), "d 1.0", "illum 2",
         "map_Kd %s" % textures["diffuse"]]
    if ke is not None:
        m.insert(5, "Ke %.3f %.3f %.3f" % tuple(ke))
    if "specular" in textures:
        m.append("map_Ks %s" % textures["specular"])
    if "normal" in textures:
        m.append("map_Bump -bm 1.000000 %s" % textures["normal"])
    with open(os.path.join(os.path.dirname(path), mtl), "w") as f:
        f.write("\n".join(m) + "\n")


def write_obj_parts(path, parts):
    """Write several meshes, one material each, as separate objects in one file.
    parts: [(name, mesh, textures, ks, ke)], ke the material's emissive colour (Ke)."""
    os.makedirs(os.path.dirname(path), exist_ok=True)
    base = os.path.splitext(os.path.basename(path))[0]
    mtl = base + ".mtl"
    lines = ["# Oskra mine asset, written by tools/assets", "mtllib %s" % mtl]
    m = ["# Oskra mine material"]
    offset = 0
    for name, mesh, textures, ks, ke in parts:
        vn = mesh.normals()
        lines += ["o %s" % name]
        lines += ["v %.5f %.5f %.5f" % p for p in mesh.pos]
        lines += ["vt %.5f %.5f" % t for t in mesh.uv]
        lines += ["vn %.4f %.4f %.4f" % tuple(n) for n in vn]
        lines += ["usemtl %s" % name, "s 1" if mesh.smooth else "s off"]
        for a, b, c in mesh.tris:
            a, b, c = a + 1 + offset, b + 1 + offset, c + 1 + offset
            lines.append("f %d/%d/%d %d/%d/%d %d/%d/%d" % (a, a, a, b, b, b, c, c, c))
        offset += len(mesh.pos)
        m += ["newmtl %s" % name, "Ns 32.0", "Ka 1.000 1.000 1.000", "Kd 1.000 1.000 1.000",
              "Ks %.3f %.3f %.3f" % (ks, ks, ks), "Ke %.3f %.3f %.3f" % tuple(ke), "d 1.0",
              "illum 2", "map_Kd %s" % textures["diffuse"]]
    with open(path, "w") as f:
        f.write("\n".join(lines) + "\n")
    with open(os.path.join(os.path.dirname(path), mtl), "w") as f:
        f.write("\n".join(m) + "\n")


def icosphere(subdiv):
    t = (1 + 5 ** 0.5) / 2
    v = [(-1, t, 0), (1, t, 0), (-1, -t, 0), (1, -t, 0), (0, -1, t), (0, 1, t), (0, -1, -t),
         (0, 1, -t), (t, 0, -1), (t, 0, 1), (-t, 0, -1), (-t, 0, 1)]
    f = [(0, 11, 5), (0, 5, 1), (0, 1, 7), (0, 7, 10), (0, 10, 11), (1, 5, 9), (5, 11, 4),
         (11, 10, 2), (10, 7, 6), (7, 1, 8), (3, 9, 4), (3, 4, 2), (3, 2, 6), (3, 6, 8),
         (3, 8, 9), (4, 9, 5), (2, 4, 11), (6, 2, 10), (8, 6, 7), (9, 8, 1)]
    v = [np.array(p, float) / np.linalg.norm(p) for p in v]
    for _ in range(subdiv):
        cache = {}
        nf = []

        def mid(a, b):
            key = (min(a, b), max(a, b))
            if key not in cache:
                m = v[a] + v[b]
                v.append(m / np.linalg.norm(m))
                cache[key] = len(v) - 1
            return cache[key]
        for a, b, c in f:
            ab, bc, ca = mid(a, b), mid(b, c), mid(c, a)
            nf += [(a, ab, ca), (b, bc, ab), (c, ca, bc), (ab, bc, ca)]
        f = nf
    return np.array(v), f


def lumpy(seed, amount):
    """A deterministic smooth radial displacement function on the unit sphere."""
    rng = np.random.default_rng(seed)
    dirs = rng.normal(size=(9, 3))
    dirs /= np.linalg.norm(dirs, axis=1, keepdims=True)
    freq = 1.5 + rng.random(9) * 3.0
    phase = rng.random(9) * 6.283
    amp = amount * (0.5 + rng.random(9)) / np.arange(1, 10) ** 0.5

    def f(p):
        return 1.0 + sum(a * np.sin(fr * (p @ d) * 3 + ph)
                         for a, fr, ph, d in zip(amp, freq, phase, dirs)) / 3.0
    return f


def rock_mesh(centre, radii, seed, subdiv=2, amount=0.25, uv_scale=0.5, flat_bottom=None):
    """A displaced icosphere boulder in world coordinates."""
    v, f = icosphere(subdiv)
    disp = lumpy(seed, amount)
    m = Mesh()
    for p in v:
        q = p * disp(p) * np.asarray(radii) + np.asarray(centre)
        if flat_bottom is not None:
            q[1] = max(q[1], flat_bottom)
        # triplanar-ish projection: pick the plane facing the normal
        ax = int(np.argmax(np.abs(p)))
        a1, a2 = [k for k in range(3) if k != ax]
        m.vert(q, (q[a1] * uv_scale, q[a2] * uv_scale))
    c = np.asarray(centre, float)
    for a, b, cc in f:
        centroid = (np.array(m.pos[a]) + np.array(m.pos[b]) + np.array(m.pos[cc])) / 3
        m.tri(a, b, cc, facing=centroid - c)
    return m
