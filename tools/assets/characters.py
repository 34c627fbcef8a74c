"""Builds the three skinned characters in Blender and exports them.

Run: blender -b --factory-startup -P tools/assets/characters.py -- REPO_ROOT
Blender space is Z up. The cub and the mother go out as FBX (Blender +Y becomes the
file's -Z), the cowboy as a Z-up COLLADA file.
"""
import datetime as _dt
import math
import os
import re
import shutil
import sys

import bmesh
import bpy
import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from pngio import write_png  # noqa: E402
import textures as tx  # noqa: E402

ROOT = os.path.abspath(sys.argv[sys.argv.index("--") + 1])
# FBX files keep the absolute path of their texture: build them in one fixed folder, whatever
# checkout runs the generator, and copy them out, so every checkout writes the same bytes.
STAGE = "/tmp/oskra-fbx-stage"


def export_staged_fbx(folder, name, texture):
    stage = os.path.join(STAGE, "Animation", folder)
    export_fbx(os.path.join(stage, name))
    for f in (name, texture):
        shutil.copyfile(os.path.join(stage, f), os.path.join(ROOT, "Animation", folder, f))


def reset():
    bpy.ops.wm.read_factory_settings(use_empty=True)
    bpy.context.scene.render.fps = 24


def atlas(patches, size=128, seed=0):
    """A texture of coloured patches on a 4x4 grid; returns the image and uv rects by name."""
    img = np.zeros((size, size, 3))
    rects = {}
    cell = size // 4
    noise = tx.fbm(size, 8, 4, seed)
    for k, (name, colour) in enumerate(patches):
        r, c = divmod(k, 4)
        img[r * cell:(r + 1) * cell, c * cell:(c + 1) * cell] = colour
        # uv rect inside the patch (v up: image row 0 is v = 1)
        pad = 0.15 / 4
        u0, u1 = c / 4 + pad, (c + 1) / 4 - pad
        v1, v0 = 1 - r / 4 - pad, 1 - (r + 1) / 4 + pad
        rects[name] = (u0, v0, u1, v1)
    img *= (0.8 + 0.4 * noise)[..., None]
    return np.clip(img, 0, 1), rects


def add_part(bm, uv_layer, dvert, group, centre, radii, rect, segs=10, rings=7, rot=None):
    """An ellipsoid of explicit triangles, rigidly bound to one bone (vertex group `group`)."""
    m = np.diag(radii)
    if rot is not None:
        m = rot @ m
    c = np.asarray(centre, float)

    def point(i, j):
        lat = math.pi * i / rings - math.pi / 2
        lon = 2 * math.pi * j / segs
        p = np.array([math.cos(lat) * math.cos(lon), math.cos(lat) * math.sin(lon), math.sin(lat)])
        return tuple(m @ p + c)
    verts = {}
    for i in range(rings + 1):
        for j in range(segs if 0 < i < rings else 1):
            v = bm.verts.new(point(i, j))
            v[dvert][group] = 1.0
            verts[(i, j)] = v

    def vert(i, j):
        return verts[(i, 0)] if i in (0, rings) else verts[(i, j % segs)]
    u0, v0, u1, v1 = rect

    def uv(i, j):
        return (u0 + (u1 - u0) * j / segs, v0 + (v1 - v0) * i / rings)
    for i in range(rings):
        for j in range(segs):
            quad = [(i, j), (i, j + 1), (i + 1, j + 1), (i + 1, j)]
            tris = [quad[:3], [quad[0], quad[2], quad[3]]]
            if i == 0:
                tris = [[(0, j), (1, j + 1), (1, j)]]
            elif i == rings - 1:
                tris = [[(i, j), (i, j + 1), (rings, j)]]
            for tri in tris:
                f = bm.faces.new([vert(*k) for k in tri])
                for loop, k in zip(f.loops, tri):
                    loop[uv_layer].uv = uv(*k)
    return verts


def rot_x(deg):
    a = math.radians(deg)
    return np.array([[1, 0, 0], [0, math.cos(a), -math.sin(a)], [0, math.sin(a), math.cos(a)]])


def build(name, bones, parts, tex_path, tex_img):
    """bones: [(name, head, tail, parent)]; parts: [(bone, centre, radii, patch_rect, rot)]."""
    arm_data = bpy.data.armatures.new(name + "Armature")
    arm = bpy.data.objects.new(name + "Armature", arm_data)
    bpy.context.scene.collection.objects.link(arm)
    bpy.context.view_layer.objects.active = arm
    bpy.ops.object.mode_set(mode="EDIT")
    for bname, head, tail, parent in bones:
        eb = arm_data.edit_bones.new(bname)
        eb.head = head
        eb.tail = tail
        eb.roll = 0.0
        if parent:
            eb.parent = arm_data.edit_bones[parent]
            eb.use_connect = False
    bpy.ops.object.mode_set(mode="OBJECT")

    mesh = bpy.data.meshes.new(name + "Mesh")
    obj = bpy.data.objects.new(name, mesh)
    bpy.context.scene.collection.objects.link(obj)
    names = [b[0] for b in bones]
    for bname in names:
        obj.vertex_groups.new(name=bname)
    bm = bmesh.new()
    uv_layer = bm.loops.layers.uv.verify()
    dvert = bm.verts.layers.deform.verify()
    for bone, centre, radii, rect, rot in parts:
        add_part(bm, uv_layer, dvert, names.index(bone), centre, radii, rect, rot=rot)
    bm.to_mesh(mesh)
    bm.free()
    for p in mesh.polygons:
        p.use_smooth = True

    os.makedirs(os.path.dirname(tex_path), exist_ok=True)
    write_png(tex_path, tex_img)
    img = bpy.data.images.load(tex_path)
    mat = bpy.data.materials.new(name + "Material")
    mat.use_nodes = True
    bsdf = mat.node_tree.nodes["Principled BSDF"]
    node = mat.node_tree.nodes.new("ShaderNodeTexImage")
    node.image = img
    mat.node_tree.links.new(node.outputs["Color"], bsdf.inputs["Base Color"])
    bsdf.inputs["Roughness"].default_value = 0.8
    mesh.materials.append(mat)

    obj.parent = arm
    mod = obj.modifiers.new("Armature", "ARMATURE")
    mod.object = arm
    return arm, obj


def animate(arm, action_name, frames, pose_fn, step=2):
    """Keys every bone each `step` frames from 0 to `frames`; the last key equals the first."""
    arm.animation_data_create()
    action = bpy.data.actions.new(action_name)
    arm.animation_data.action = action
    bpy.context.scene.frame_start = 0
    bpy.context.scene.frame_end = frames
    for f in list(range(0, frames, step)) + [frames]:
        phase = (f % frames) / frames * 2 * math.pi
        pose = pose_fn(phase)
        for pb in arm.pose.bones:
            pb.rotation_mode = "XYZ"
            rx, ry, rz = pose.get(pb.name, {}).get("rot", (0, 0, 0))
            pb.rotation_euler = (math.radians(rx), math.radians(ry), math.radians(rz))
            pb.location = pose.get(pb.name, {}).get("loc", (0, 0, 0))
            pb.scale = pose.get(pb.name, {}).get("scale", (1, 1, 1))
            pb.keyframe_insert("rotation_euler", frame=f)
            pb.keyframe_insert("location", frame=f)
            pb.keyframe_insert("scale", frame=f)


class _FixedDateTime(_dt.datetime):
    @classmethod
    def now(cls, tz=None):
        return cls(2024, 1, 1, 0, 0, 0)


def export_fbx(path):
    import io_scene_fbx.export_fbx_bin as efb
    efb.datetime = type("datetime_module", (), {"datetime": _FixedDateTime})
    bpy.ops.export_scene.fbx(filepath=path, object_types={"ARMATURE", "MESH"},
                             apply_scale_options="FBX_SCALE_ALL", add_leaf_bones=False,
                             bake_anim_use_all_actions=True, bake_anim_use_nla_strips=False,
                             bake_anim_simplify_factor=0.0, path_mode="STRIP",
                             axis_forward="-Z", axis_up="Y")


def export_dae(path):
    bpy.ops.wm.collada_export(filepath=path, include_armatures=True, include_children=True,
                              export_animation_type_selection="sample", keep_flat_curves=True,
                              use_texture_copies=True, selected=False)
    with open(path) as f:
        text = f.read()
    text = re.sub(r"<created>[^<]*</created>", "<created>2024-01-01T00:00:00</created>", text)
    text = re.sub(r"<modified>[^<]*</modified>", "<modified>2024-01-01T00:00:00</modified>", text)
    with open(path, "w") as f:
        f.write(text)


def cub():
    reset()
    cub_build()
    export_staged_fbx("Player", "bear.fbx", "bear.png")


def cub_build():
    # A honey-coloured cub: it has to stand out against the mine's dark floor.
    img, r = atlas([("fur", (0.72, 0.48, 0.24)), ("muzzle", (0.93, 0.80, 0.60)),
                    ("dark", (0.06, 0.04, 0.03)), ("paw", (0.50, 0.33, 0.18))], seed=3)
    bones = [("hips", (0, -0.08, 0.10), (0, 0.02, 0.11), None),
             ("chest", (0, 0.02, 0.11), (0, 0.10, 0.12), "hips"),
             ("head", (0, 0.10, 0.14), (0, 0.20, 0.17), "chest"),
             ("tail", (0, -0.14, 0.12), (0, -0.19, 0.14), "hips")]
    parts = [("hips", (0, -0.06, 0.10), (0.095, 0.11, 0.09), r["fur"], None),
             ("chest", (0, 0.05, 0.11), (0.10, 0.10, 0.095), r["fur"], None),
             ("head", (0, 0.16, 0.17), (0.08, 0.085, 0.075), r["fur"], None),
             ("head", (0, 0.225, 0.15), (0.04, 0.045, 0.033), r["muzzle"], None),
             ("head", (0, 0.265, 0.16), (0.016, 0.012, 0.012), r["dark"], None),
             ("head", (0.035, 0.225, 0.195), (0.012, 0.008, 0.012), r["dark"], None),
             ("head", (-0.035, 0.225, 0.195), (0.012, 0.008, 0.012), r["dark"], None),
             ("head", (0.055, 0.14, 0.235), (0.025, 0.014, 0.025), r["fur"], None),
             ("head", (-0.055, 0.14, 0.235), (0.025, 0.014, 0.025), r["fur"], None),
             ("tail", (0, -0.17, 0.13), (0.028, 0.03, 0.028), r["fur"], None)]
    for side, x in (("L", 0.06), ("R", -0.06)):
        for end, y, parent in (("F", 0.07, "chest"), ("B", -0.08, "hips")):
            up, lo = "leg%s%sUpper" % (end, side), "leg%s%sLower" % (end, side)
            bones.append((up, (x, y, 0.09), (x, y, 0.0), parent))
            bones.append((lo, (x, y, 0.0), (x, y, -0.09), up))
            parts.append((up, (x, y, 0.04), (0.038, 0.045, 0.06), r["fur"], None))
            parts.append((lo, (x, y + 0.005, -0.045), (0.033, 0.04, 0.055), r["paw"], None))
    arm, obj = build("Cub", bones, parts, os.path.join(STAGE, "Animation", "Player", "bear.png"), img)

    def walk(ph):
        swing = 28.0
        pose = {"hips": {"loc": (0, 0, 0.006 * math.cos(2 * ph))},
                "head": {"rot": (4 * math.sin(2 * ph), 0, 0)},
                "tail": {"rot": (0, 0, 15 * math.sin(ph))}}
        for name, off in (("FL", 0), ("BR", 0), ("FR", math.pi), ("BL", math.pi)):
            a = math.sin(ph + off)
            pose["leg%sUpper" % name] = {"rot": (swing * a, 0, 0)}
            pose["leg%sLower" % name] = {"rot": (-20 * max(0.0, math.cos(ph + off)), 0, 0)}
        return pose
    animate(arm, "Walk", 24, walk)
    return arm


def mother():
    reset()
    mother_build()
    export_staged_fbx("Oskra", "oskra.fbx", "oskra.png")


def mother_build():
    img, r = atlas([("fur", (0.36, 0.22, 0.12)), ("muzzle", (0.70, 0.55, 0.40)),
                    ("dark", (0.06, 0.04, 0.03)), ("paw", (0.26, 0.16, 0.09))], seed=5)
    z0 = -0.144  # the floor under her, in her own units
    bones = [("hips", (0, 0.35, z0 + 0.25), (0, 0.0, z0 + 0.27), None),
             ("chest", (0, 0.0, z0 + 0.27), (0, -0.35, z0 + 0.26), "hips"),
             ("head", (0, -0.42, z0 + 0.18), (0, -0.70, z0 + 0.16), "chest"),
             ("tail", (0, 0.62, z0 + 0.22), (0, 0.70, z0 + 0.24), "hips")]
    parts = [("hips", (0, 0.28, z0 + 0.24), (0.34, 0.38, 0.24), r["fur"], None),
             ("chest", (0, -0.12, z0 + 0.25), (0.33, 0.36, 0.25), r["fur"], None),
             ("head", (0, -0.55, z0 + 0.17), (0.19, 0.2, 0.16), r["fur"], None),
             ("head", (0, -0.72, z0 + 0.13), (0.09, 0.1, 0.07), r["muzzle"], None),
             ("head", (0, -0.81, z0 + 0.15), (0.03, 0.02, 0.025), r["dark"], None),
             ("head", (0.08, -0.68, z0 + 0.24), (0.035, 0.01, 0.008), r["dark"], None),
             ("head", (-0.08, -0.68, z0 + 0.24), (0.035, 0.01, 0.008), r["dark"], None),
             ("head", (0.13, -0.48, z0 + 0.31), (0.055, 0.03, 0.055), r["fur"], None),
             ("head", (-0.13, -0.48, z0 + 0.31), (0.055, 0.03, 0.055), r["fur"], None),
             ("chest", (0.17, -0.62, z0 + 0.05), (0.08, 0.2, 0.06), r["paw"], None),
             ("chest", (-0.17, -0.62, z0 + 0.05), (0.08, 0.2, 0.06), r["paw"], None),
             ("hips", (0.3, 0.38, z0 + 0.1), (0.1, 0.22, 0.1), r["fur"], None),
             ("hips", (-0.3, 0.38, z0 + 0.1), (0.1, 0.22, 0.1), r["fur"], None),
             ("tail", (0, 0.66, z0 + 0.22), (0.06, 0.06, 0.06), r["fur"], None)]
    arm, obj = build("Oskra", bones, parts, os.path.join(STAGE, "Animation", "Oskra", "oskra.png"), img)

    def breathe(ph):
        b = 0.5 - 0.5 * math.cos(ph)
        return {"chest": {"scale": (1 + 0.05 * b, 1.0, 1 + 0.06 * b)},
                "hips": {"scale": (1 + 0.02 * b, 1.0, 1 + 0.03 * b)},
                "head": {"rot": (-3 * b, 0, 0)}}
    animate(arm, "Sleep", 96, breathe, step=4)
    return arm


def cowboy():
    reset()
    cowboy_build()
    export_dae(os.path.join(ROOT, "Animation", "Cowboy", "model.dae"))


def cowboy_build():
    img, r = atlas([("skin", (0.85, 0.64, 0.50)), ("shirt", (0.62, 0.12, 0.10)),
                    ("jeans", (0.16, 0.24, 0.45)), ("boot", (0.25, 0.15, 0.08)),
                    ("hat", (0.58, 0.42, 0.24)), ("belt", (0.10, 0.08, 0.06)),
                    ("vest", (0.30, 0.22, 0.14)), ("dark", (0.05, 0.05, 0.05))], seed=7)
    bones = [("hips", (0, 0, 4.4), (0, 0, 5.2), None),
             ("spine", (0, 0, 5.2), (0, 0, 6.6), "hips"),
             ("neck", (0, 0, 6.6), (0, 0, 7.4), "spine"),
             ("head", (0, 0, 7.4), (0, 0, 8.6), "neck")]
    parts = [("hips", (0, 0, 4.6), (0.95, 0.6, 0.55), r["jeans"], None),
             ("hips", (0, 0, 5.05), (0.98, 0.62, 0.18), r["belt"], None),
             ("spine", (0, 0, 6.0), (1.05, 0.65, 1.1), r["shirt"], None),
             ("spine", (0, 0.12, 6.1), (1.08, 0.6, 0.95), r["vest"], None),
             ("neck", (0, 0, 7.15), (0.3, 0.3, 0.35), r["skin"], None),
             ("head", (0, 0, 7.9), (0.52, 0.55, 0.62), r["skin"], None),
             ("head", (0, -0.5, 7.85), (0.1, 0.12, 0.14), r["skin"], None),
             ("head", (0.2, -0.48, 8.05), (0.07, 0.04, 0.06), r["dark"], None),
             ("head", (-0.2, -0.48, 8.05), (0.07, 0.04, 0.06), r["dark"], None),
             ("head", (0, 0, 8.4), (1.05, 1.05, 0.09), r["hat"], None),
             ("head", (0, 0, 8.7), (0.55, 0.58, 0.32), r["hat"], None)]
    for side, x in (("L", 1), ("R", -1)):
        ua, fa = "upperArm" + side, "forearm" + side
        bones.append((ua, (1.2 * x, 0, 6.9), (1.3 * x, 0, 5.6), "spine"))
        bones.append((fa, (1.3 * x, 0, 5.6), (1.35 * x, 0, 4.4), ua))
        parts.append((ua, (1.25 * x, 0, 6.25), (0.3, 0.3, 0.75), r["shirt"], None))
        parts.append((fa, (1.32 * x, 0, 5.0), (0.26, 0.26, 0.7), r["shirt"], None))
        parts.append((fa, (1.36 * x, 0, 4.2), (0.2, 0.22, 0.25), r["skin"], None))
        th, sh, ft = "thigh" + side, "shin" + side, "foot" + side
        bones.append((th, (0.5 * x, 0, 4.4), (0.5 * x, 0, 2.4), "hips"))
        bones.append((sh, (0.5 * x, 0, 2.4), (0.5 * x, 0, 0.45), th))
        bones.append((ft, (0.5 * x, 0, 0.45), (0.5 * x, -0.7, 0.15), sh))
        parts.append((th, (0.5 * x, 0, 3.4), (0.42, 0.45, 1.15), r["jeans"], None))
        parts.append((sh, (0.5 * x, 0, 1.5), (0.36, 0.38, 1.05), r["jeans"], None))
        parts.append((ft, (0.5 * x, -0.25, 0.28), (0.32, 0.62, 0.28), r["boot"], None))
    arm, obj = build("Cowboy", bones, parts, os.path.join(ROOT, "Animation", "Cowboy", "cowboy.png"), img)

    def run(ph):
        s = math.sin(ph)
        pose = {"hips": {"loc": (0, 0, 0.12 * math.cos(2 * ph))},
                "spine": {"rot": (-6, 0, 6 * s)},
                "head": {"rot": (3, 0, -4 * s)}}
        for side, off in (("L", 0.0), ("R", math.pi)):
            a = math.sin(ph + off)
            pose["thigh" + side] = {"rot": (-32 * a, 0, 0)}
            pose["shin" + side] = {"rot": (45 * max(0.0, -math.cos(ph + off)) + 5, 0, 0)}
            pose["foot" + side] = {"rot": (10 * a, 0, 0)}
            pose["upperArm" + side] = {"rot": (28 * a, 0, 0)}
            pose["forearm" + side] = {"rot": (-25, 0, 0)}
        return pose
    animate(arm, "Walk", 16, run)
    return arm


if __name__ == "__main__":
    for d in ("Player", "Oskra", "Cowboy"):
        os.makedirs(os.path.join(ROOT, "Animation", d), exist_ok=True)
        os.makedirs(os.path.join(STAGE, "Animation", d), exist_ok=True)
    which = sys.argv[sys.argv.index("--") + 2:] or ["cub", "mother", "cowboy"]
    for w in which:
        {"cub": cub, "mother": mother, "cowboy": cowboy}[w]()
