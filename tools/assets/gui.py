"""Overlay boards, life bar, the HUD bitmap and the default settings file.

Run: python3 tools/assets/gui.py REPO_ROOT
Text is rasterised by ImageMagick with a DejaVu font into raw grey bytes, then composed here.
"""
import os
import subprocess
import sys

import numpy as np

import textures as tx
from meshlib import Mesh, write_obj
from pngio import write_bmp24, write_png

FONT = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"
CONVERT = "/usr/bin/convert"


def text_mask(text, width, height, pointsize):
    """Anti-aliased text coverage (0..1), centred in a width x height box."""
    raw = subprocess.run([CONVERT, "-size", "%dx%d" % (width, height), "xc:black", "-font", FONT,
                          "-pointsize", str(pointsize), "-fill", "white", "-gravity", "center",
                          "-annotate", "+0+0", text, "-depth", "8", "gray:-"],
                         check=True, capture_output=True).stdout
    return np.frombuffer(raw, np.uint8).reshape(height, width) / 255.0


def board(title, subtitle, colour, seed, w=512, h=256, title_size=64):
    rock = tx.rock(w, seed)[0][:h] * 0.35
    img = rock.copy()
    frame = np.zeros((h, w), bool)
    frame[:8] = frame[-8:] = True
    frame[:, :8] = frame[:, -8:] = True
    img[frame] = np.array([0.45, 0.30, 0.16])
    big = text_mask(title, w - 32, 120, title_size)
    small = text_mask(subtitle, w - 32, 60, 24)
    glow = np.array(colour)
    for mask, top, col in ((big, 30, glow), (small, 160, np.array([0.95, 0.92, 0.85]))):
        region = img[top:top + mask.shape[0], 16:16 + mask.shape[1]]
        region[:] = region * (1 - mask[..., None]) + col * mask[..., None]
    return img


def board_mesh():
    """A 1.6 x 0.8 board in the local x = 0 plane, read from +x (text runs toward -z)."""
    m = Mesh()
    m.face_quad([(0, -0.4, 0.8), (0, -0.4, -0.8), (0, 0.4, -0.8), (0, 0.4, 0.8)],
                [(0, 0), (1, 0), (1, 1), (0, 1)], (1, 0, 0))
    m.face_quad([(-0.02, -0.4, 0.8), (-0.02, -0.4, -0.8), (-0.02, 0.4, -0.8), (-0.02, 0.4, 0.8)],
                [(0.01, 0.01)] * 4, (-1, 0, 0))
    return m


# Why the game was lost, on a plaque across the game-over board between title and hint.
LOSS_REASONS = [("gameOverFell", "You fell off the path"),
                ("gameOverHazard", "A hidden hazard hurt you"),
                ("gameOverCowboy", "The cowboy caught you")]


def reason_plaque(text, w=512, h=48):
    img = np.zeros((h, w, 3)) + np.array([0.09, 0.07, 0.05])
    img[:2] = img[-2:] = np.array([0.45, 0.30, 0.16])
    mask = text_mask(text, w - 16, h - 8, 28)
    region = img[4:4 + mask.shape[0], 8:8 + mask.shape[1]]
    region[:] = region * (1 - mask[..., None]) + np.array([1.0, 0.62, 0.35]) * mask[..., None]
    return img


def reason_mesh():
    """1.44 x 0.12, just in front of the board's face (local x = 0), in its free band below the
    title; read from +x like the board."""
    m = Mesh()
    x, y0, y1, z = 0.004, -0.09, 0.03, 0.72
    m.face_quad([(x, y0, z), (x, y0, -z), (x, y1, -z), (x, y1, z)],
                [(0, 0), (1, 0), (1, 1), (0, 1)], (1, 0, 0))
    return m


def life_bar_mesh():
    """Flat bar: length 4 along local z from the anchor, 0.36 high, facing the eye (-x)."""
    m = Mesh()
    m.box((0.0, -0.18, 0.0), (0.05, 0.18, 4.0), uv_scale=None)
    return m


def life_bar_texture(size=64):
    v = np.linspace(1, 0, size)[:, None]
    base = np.array([0.15, 0.95, 0.25])
    img = np.ones((size, size, 1)) * base * (0.75 + 0.25 * v[..., None])
    img[:4] = img[-4:] = np.array([0.05, 0.3, 0.08])
    return img


def health_bmp(w=64, h=16):
    x = np.linspace(0, 1, w)[None, :, None]
    img = np.array([0.85, 0.1, 0.1]) * (1 - x) + np.array([0.1, 0.85, 0.2]) * x
    img = np.repeat(img, h, axis=0)
    img[0] = img[-1] = 0.05
    img[:, 0] = img[:, -1] = 0.05
    return img


SETTINGS = """; Oskra start-up settings. Delete a key (or the file) to get its default.
[window]
width = 1600
height = 900
fullscreen = false

[shader]
brightness = 0.1
normalMap = true
shadow = true

[GLFW]
refresh_rate = 0
"""


def write_all(root):
    gdir = os.path.join(root, "Models", "GUI")
    os.makedirs(gdir, exist_ok=True)
    write_png(os.path.join(gdir, "gameOver.png"),
              board("GAME OVER", "Press Enter to restart, X to quit", (1.0, 0.25, 0.1), 61))
    write_png(os.path.join(gdir, "win.png"),
              board("You found your mother!", "Press Enter to play again, X to quit",
                    (1.0, 0.85, 0.3), 62, title_size=34))
    write_obj(os.path.join(gdir, "gameOver.obj"), board_mesh(), "gameOver", {"diffuse": "gameOver.png"})
    write_obj(os.path.join(gdir, "Win.obj"), board_mesh(), "win", {"diffuse": "win.png"})
    for name, text in LOSS_REASONS:
        write_png(os.path.join(gdir, name + ".png"), reason_plaque(text))
        write_obj(os.path.join(gdir, name + ".obj"), reason_mesh(), name, {"diffuse": name + ".png"})
    write_png(os.path.join(gdir, "lifeBar.png"), life_bar_texture())
    write_obj(os.path.join(gdir, "lifeBar.obj"), life_bar_mesh(), "lifeBar", {"diffuse": "lifeBar.png"})
    idir = os.path.join(root, "Assets", "img")
    os.makedirs(idir, exist_ok=True)
    write_bmp24(os.path.join(idir, "health.bmp"), health_bmp())
    with open(os.path.join(root, "Assets", "settings.ini"), "w") as f:
        f.write(SETTINGS)


if __name__ == "__main__":
    write_all(sys.argv[1])
