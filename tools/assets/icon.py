"""The desktop icon: the cub's face in lantern light on a rounded tile of mine rock.

Run: python3 tools/assets/icon.py REPO_ROOT   (writes packaging/oskra.png, 256 x 256 RGBA)
Drawn at four times the size and averaged down, so every edge is anti-aliased.
"""
import os
import sys

import numpy as np

import textures as tx
from pngio import write_png

SIZE = 256
SCALE = 4
FUR = np.array([0.42, 0.25, 0.12])
MUZZLE = np.array([0.78, 0.60, 0.40])
INNER_EAR = np.array([0.70, 0.45, 0.30])
DARK = np.array([0.06, 0.04, 0.03])


def disc(x, y, cx, cy, rx, ry=None):
    ry = rx if ry is None else ry
    return ((x - cx) / rx) ** 2 + ((y - cy) / ry) ** 2 <= 1.0


def paint(img, mask, colour):
    img[mask] = colour


def icon():
    n = SIZE * SCALE
    y, x = (np.mgrid[0:n, 0:n] + 0.5) / n  # 0..1, y down
    # Rounded square tile; corners of radius 0.18.
    r = 0.18
    qx = np.maximum(np.abs(x - 0.5) - (0.5 - r - 0.02), 0)
    qy = np.maximum(np.abs(y - 0.5) - (0.5 - r - 0.02), 0)
    tile = qx ** 2 + qy ** 2 <= r ** 2

    rock = tx.rock(256, 5)[0]
    rock = np.repeat(np.repeat(rock, SCALE, axis=0), SCALE, axis=1)[:n, :n]
    # A lantern to the upper right lights the rock and the cub's face.
    light = np.exp(-((x - 0.78) ** 2 + (y - 0.18) ** 2) / 0.12)
    img = rock * (0.25 + 0.9 * light[..., None]) * np.array([1.0, 0.8, 0.55])

    shade = (0.65 + 0.55 * light)[..., None]
    for cx in (0.30, 0.70):  # ears, then the head over them
        paint(img, disc(x, y, cx, 0.33, 0.12), FUR * shade[disc(x, y, cx, 0.33, 0.12)])
        inner = disc(x, y, cx, 0.34, 0.065)
        paint(img, inner, INNER_EAR * shade[inner])
    head = disc(x, y, 0.5, 0.57, 0.31, 0.28)
    paint(img, head, FUR * shade[head])
    muzzle = disc(x, y, 0.5, 0.68, 0.14, 0.11)
    paint(img, muzzle, MUZZLE * shade[muzzle])
    paint(img, disc(x, y, 0.5, 0.635, 0.05, 0.035), DARK)  # nose
    for cx in (0.39, 0.61):
        paint(img, disc(x, y, cx, 0.52, 0.035, 0.04), DARK)
        paint(img, disc(x, y, cx + 0.012, 0.505, 0.011), np.array([0.95, 0.9, 0.8]))
    # Mouth: a short dark line under the nose.
    paint(img, (np.abs(x - 0.5) < 0.006) & (y > 0.665) & (y < 0.71), DARK)

    rgba = np.concatenate([np.clip(img, 0, 1), tile[..., None].astype(float)], axis=2)
    rgba[..., :3] *= rgba[..., 3:]  # average premultiplied, so edges do not pick up hidden rock
    small = rgba.reshape(SIZE, SCALE, SIZE, SCALE, 4).mean(axis=(1, 3))
    alpha = small[..., 3:]
    small[..., :3] = np.where(alpha > 0, small[..., :3] / np.maximum(alpha, 1e-6), 0)
    return small


def write_all(root):
    out = os.path.join(root, "packaging")
    os.makedirs(out, exist_ok=True)
    write_png(os.path.join(out, "oskra.png"), icon())


if __name__ == "__main__":
    write_all(sys.argv[1])
