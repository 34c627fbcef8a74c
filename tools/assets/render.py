"""Preview renders of the level and the characters (Cycles, CPU, small).

Run: blender -b --factory-startup -P tools/assets/render.py -- REPO_ROOT OUT_DIR [VIEW ...]
Game space is y up; Blender's is z up: a game point (x, y, z) is Blender (x, -z, y).
"""
import glob
import math
import os
import sys

import bpy
import numpy as np
from mathutils import Matrix, Vector

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import characters as ch  # noqa: E402
from levelconst import COWBOY_START, LIGHTS, MOTHER, SPAWN  # noqa: E402

args = sys.argv[sys.argv.index("--") + 1:]
ROOT, OUT = os.path.abspath(args[0]), os.path.abspath(args[1])
VIEWS = args[2:]

A = Matrix(((1, 0, 0, 0), (0, 0, -1, 0), (0, 1, 0, 0), (0, 0, 0, 1)))  # game -> Blender
FBX = Matrix(((1, 0, 0, 0), (0, 0, 1, 0), (0, -1, 0, 0), (0, 0, 0, 1)))  # Blender -> FBX file


def g2b(p):
    return Vector((p[0], -p[2], p[1]))


def rot(deg, axis):
    return Matrix.Rotation(math.radians(deg), 4, Vector(axis).normalized())


def setup_level():
    ch.reset()
    for path in sorted(glob.glob(os.path.join(ROOT, "Models", "**", "*.obj"), recursive=True)):
        if "/GUI/" in path and "lifeBar" in path:
            continue
        name = os.path.basename(path)
        if name in ("cube.obj", "Food.obj", "normalCube.obj"):
            continue
        bpy.ops.wm.obj_import(filepath=path, forward_axis="NEGATIVE_Z", up_axis="Y")
        for ob in bpy.context.selected_objects:
            if name.startswith("gameOver") or name.startswith("Win"):
                t = (-10, -10, -10) if name.startswith("gameOver") else (-10, -10, 0)
                # the importer keeps the file's y-up data and turns the object instead
                ob.matrix_world = A @ Matrix.Translation(t) @ Matrix.Scale(3, 4)
                for m in ob.data.materials:
                    emit(m, 1.0)
            if name == "MultipleLights.obj":
                ob.visible_shadow = False
                for m in ob.data.materials:
                    emit(m, 6.0)
    for k, p in enumerate(LIGHTS):
        data = bpy.data.lights.new("lamp%d" % k, "POINT")
        data.energy = 400.0
        data.color = (1.0, 0.85, 0.6)
        data.shadow_soft_size = 0.15
        ob = bpy.data.objects.new("lamp%d" % k, data)
        ob.location = g2b(p)
        bpy.context.scene.collection.objects.link(ob)
    world = bpy.data.worlds.new("mine")
    world.use_nodes = True
    world.node_tree.nodes["Background"].inputs[0].default_value = (0.012, 0.013, 0.018, 1)
    world.node_tree.nodes["Background"].inputs[1].default_value = 1.0
    bpy.context.scene.world = world
    # the three characters at their game placements
    cub = ch.cub_build()
    f = Vector((0.8506, 0.0, 0.0178)).normalized()  # start view direction, flattened
    fwd = -f
    cub.matrix_world = A @ Matrix.Translation((SPAWN[0], 12.1, SPAWN[2])) @ \
        rot(math.degrees(math.atan2(fwd.x, fwd.z)), (0, 1, 0)) @ FBX
    mother = ch.mother_build()
    mother.matrix_world = A @ Matrix.Translation(MOTHER) @ Matrix.Scale(1.5, 4) @ \
        rot(90, (0, 1, 0)) @ FBX
    cowboy = ch.cowboy_build()
    cowboy.matrix_world = A @ Matrix.Translation((-2.2, 12.0, COWBOY_START[2])) @ \
        Matrix.Scale(0.2, 4) @ rot(90, (-1, 0, 0)) @ rot(90, (0, 0, -1))
    return cub


def emit(mat, strength):
    if not mat.use_nodes:
        return
    bsdf = mat.node_tree.nodes.get("Principled BSDF")
    tex = next((n for n in mat.node_tree.nodes if n.type == "TEX_IMAGE"), None)
    if bsdf and tex:
        mat.node_tree.links.new(tex.outputs["Color"], bsdf.inputs["Emission"])
        bsdf.inputs["Emission Strength"].default_value = strength


def camera(eye, target, fov=45.0):
    cam_data = bpy.data.cameras.new("cam")
    cam_data.sensor_fit = "VERTICAL"
    cam_data.angle = math.radians(fov)
    cam_data.clip_start = 0.05
    cam = bpy.data.objects.new("cam", cam_data)
    bpy.context.scene.collection.objects.link(cam)
    e, t = g2b(eye), g2b(target)
    cam.location = e
    cam.rotation_euler = (t - e).to_track_quat("-Z", "Y").to_euler()
    bpy.context.scene.camera = cam
    return cam


def render(name, w=640, h=360, samples=24, frame=0):
    sc = bpy.context.scene
    sc.render.engine = "CYCLES"
    sc.cycles.device = "CPU"
    sc.cycles.samples = samples
    sc.cycles.use_denoising = False
    sc.render.resolution_x, sc.render.resolution_y = w, h
    sc.render.resolution_percentage = 100
    sc.frame_set(frame)
    sc.render.filepath = os.path.join(OUT, name + ".png")
    bpy.ops.render.render(write_still=True)


SHOTS = {
    # follow camera behind the cub at the spawn point, looking the way W walks
    "spawn": ((-11.82, 13.68, -16.0), (-8.42, 11.57, -15.93)),
    "room": ((7.2, 10.9, -14.6), (15.0, 8.6, -6.0)),
    "plateau": ((2.2, 16.7, 29.2), (-1.7, 15.4, 32.0)),
    "cowboy": ((-7.0, 13.8, -19.5), (-2.0, 12.5, -24.5)),
    "overview": ((6.0, 48.0, -18.0), (6.0, 8.0, 4.0)),
    "gameover": ((-6.0, -10.0, -10.0), (-10.0, -10.0, -10.0)),
    "win": ((-6.0, -10.0, 0.0), (-10.0, -10.0, 0.0)),
}

if __name__ == "__main__":
    os.makedirs(OUT, exist_ok=True)
    setup_level()
    for v in VIEWS or SHOTS:
        if v in SHOTS:
            eye, target = SHOTS[v]
            camera(eye, target, 60.0 if v == "overview" else 45.0)
            render(v, frame=6)
        elif v.startswith("cub"):  # close-ups of the cub walking, frames 0, 6, 12, 18
            for fr in (0, 6, 12, 18):
                camera((SPAWN[0] + 0.35, 12.35, SPAWN[2] + 0.9), (SPAWN[0] - 0.05, 12.15, SPAWN[2]), 40)
                render("cub_%02d" % fr, 320, 240, 16, fr)
