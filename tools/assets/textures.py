"""Procedural, tileable textures for the mine (numpy only, fixed seeds)."""
import numpy as np


def value_noise(size, cells, seed):
    """Tileable smooth noise in 0..1, `cells` lattice cells across the image."""
    rng = np.random.default_rng(seed)
    grid = rng.random((cells, cells))
    t = np.arange(size) * cells / size
    i0 = np.floor(t).astype(int)
    f = t - i0
    f = f * f * (3 - 2 * f)
    i1 = (i0 + 1) % cells
    a = grid[np.ix_(i0, i0)]
    b = grid[np.ix_(i0, i1)]
    c = grid[np.ix_(i1, i0)]
    d = grid[np.ix_(i1, i1)]
    fy = f[:, None]
    fx = f[None, :]
    return (a * (1 - fx) + b * fx) * (1 - fy) + (c * (1 - fx) + d * fx) * fy


def fbm(size, cells, octaves, seed, gain=0.5):
    total = np.zeros((size, size))
    amp, norm = 1.0, 0.0
    for o in range(octaves):
        c = cells * 2 ** o
        if c > size:
            break
        total += amp * value_noise(size, c, seed + 17 * o)
        norm += amp
        amp *= gain
    return total / norm


def normal_map(height, strength):
    """Tangent-space normal map (RGB 0..1) from a tileable height field."""
    dx = (np.roll(height, -1, axis=1) - np.roll(height, 1, axis=1)) * 0.5 * strength
    dy = (np.roll(height, -1, axis=0) - np.roll(height, 1, axis=0)) * 0.5 * strength
    # The game flips v on import, so the bitangent runs down the image: green follows the rows.
    n = np.stack([-dx, -dy, np.ones_like(height)], axis=-1)
    n /= np.linalg.norm(n, axis=-1, keepdims=True)
    return n * 0.5 + 0.5


def colourise(t, stops):
    """Map t in 0..1 through colour stops [(t, (r, g, b)), ...]."""
    ts = np.array([s[0] for s in stops])
    cs = np.array([s[1] for s in stops], dtype=float)
    out = np.empty(t.shape + (3,))
    for ch in range(3):
        out[..., ch] = np.interp(t, ts, cs[:, ch])
    return out


def warped(size, cells, seed, amount):
    """Two tileable fields that push sample positions around (in lattice units)."""
    return (amount * (fbm(size, cells, 4, seed) - 0.5),
            amount * (fbm(size, cells, 4, seed + 1) - 0.5))


def worley(size, cells, seed, warp=None):
    """Tileable cellular noise: distance to the nearest and second nearest feature point (in
    cell units), the nearest point's cell index and the offset from that point."""
    rng = np.random.default_rng(seed)
    jitter = rng.random((cells, cells, 2))
    t = (np.arange(size) + 0.5) * cells / size
    py, px = np.meshgrid(t, t, indexing="ij")
    if warp is not None:
        px = px + warp[0]
        py = py + warp[1]
    cx = np.floor(px).astype(int)
    cy = np.floor(py).astype(int)
    f1 = np.full((size, size), 9.0)
    f2 = np.full((size, size), 9.0)
    cell = np.zeros((size, size), int)
    off = np.zeros((size, size, 2))
    for dy in (-1, 0, 1):
        for dx in (-1, 0, 1):
            nx, ny = cx + dx, cy + dy
            j = jitter[ny % cells, nx % cells]
            ox = px - (nx + j[..., 0])
            oy = py - (ny + j[..., 1])
            d = np.sqrt(ox * ox + oy * oy)
            nearer = d < f1
            f2 = np.where(nearer, f1, np.minimum(f2, d))
            f1 = np.where(nearer, d, f1)
            cell = np.where(nearer, (ny % cells) * cells + nx % cells, cell)
            off = np.where(nearer[..., None], np.stack([ox, oy], -1), off)
    return f1, f2, cell, off


def blur(img, radius):
    """Wrap-around box blur, three passes (close to Gaussian); keeps the tile seamless."""
    out = img
    for _ in range(3):
        for axis in (0, 1):
            acc = np.zeros_like(out)
            for k in range(-radius, radius + 1):
                acc += np.roll(out, k, axis=axis)
            out = acc / (2 * radius + 1)
    return out


def ridged(size, cells, octaves, seed):
    """Tileable ridged noise in 0..1: sharp crests where the noise crosses its middle."""
    total = np.zeros((size, size))
    amp, norm = 1.0, 0.0
    for o in range(octaves):
        c = cells * 2 ** o
        if c > size // 2:
            break
        total += amp * (1.0 - np.abs(value_noise(size, c, seed + 31 * o) * 2.0 - 1.0)) ** 2
        norm += amp
        amp *= 0.5
    return total / norm


def rock(size=512, seed=1):
    """Rough mine rock: lumpy, chipped faces broken into blocks by a few cracks, fine grit,
    faint bedding and slight colour drift across the face."""
    rng = np.random.default_rng(seed + 1000)
    s = size / 512.0  # features keep their size in texture space at any resolution
    # Blocks: warped cells, each face tilted its own way; cracks run along some of their seams.
    f1, f2, cell, off = worley(size, 5, seed + 30, warped(size, 4, seed + 20, 1.2))
    tilt = rng.normal(0.0, 0.5, (25, 2))
    facets = off[..., 0] * tilt[cell, 0] + off[..., 1] * tilt[cell, 1]
    # Chips: small flat scars struck off the faces.
    g1, g2, gcell, goff = worley(size, 14, seed + 40, warped(size, 8, seed + 50, 0.8))
    chip_tilt = rng.normal(0.0, 0.3, (14 * 14, 2))
    chips = goff[..., 0] * chip_tilt[gcell, 0] + goff[..., 1] * chip_tilt[gcell, 1]
    crack_mask = np.clip((fbm(size, 3, 3, seed + 60) - 0.55) * 5.0, 0, 1)
    width = 0.015 + 0.03 * fbm(size, 8, 2, seed + 61)
    cracks = np.clip(1.0 - (f2 - f1) / width, 0, 1) ** 1.5 * crack_mask
    # A crack a pixel or two wide turns into a jagged zipper once normal-mapped and seen close:
    # round its groove off over a few pixels.
    cracks = blur(cracks, max(1, int(2 * s)))
    cracks /= max(float(cracks.max()), 1e-6)
    lumps = fbm(size, 4, 5, seed + 70)
    crests = ridged(size, 6, 4, seed + 75)
    grit = fbm(size, min(64, size // 2), 3, seed + 80)
    height = (0.35 * facets + 0.12 * chips + 0.45 * lumps + 0.25 * crests + 0.05 * grit
              - 0.3 * cracks)
    height -= height.min()
    height /= np.ptp(height)

    # Colour: grey-brown, drifting warmer and cooler across the face, iron staining in patches,
    # faint bedding, darker in hollows and cracks, a few pale mineral flecks.
    rows = np.arange(size)[:, None] / size
    bedding = 0.5 + 0.5 * np.sin(2 * np.pi * (rows * 4 + 0.7 * lumps))
    drift = np.clip(fbm(size, 3, 3, seed + 90) + 0.15 * (rng.random(25) - 0.5)[cell], 0, 1)
    # Darker than it looks: the lamps are strong and close, and the rock must not wash out.
    colour = colourise(drift, [(0.0, (0.20, 0.195, 0.19)), (0.5, (0.25, 0.22, 0.19)),
                               (1.0, (0.29, 0.23, 0.17))])
    colour = colour * (0.9 + 0.1 * bedding[..., None])
    stain = np.clip((fbm(size, 5, 4, seed + 100) - 0.6) * 3.0, 0, 1)[..., None]
    colour = colour * (1 - 0.4 * stain) + np.array([0.32, 0.19, 0.10]) * 0.4 * stain
    cavity = height - blur(height, max(1, int(8 * s)))
    shade = 0.62 + 0.6 * height + 2.0 * cavity
    colour = colour * shade[..., None] * (0.88 + 0.24 * grit[..., None])
    colour = colour * (1 - 0.5 * cracks[..., None])
    fleck = np.clip((fbm(size, min(48, size // 2), 2, seed + 110) - 0.7) * 6, 0, 1)
    colour = colour * (1 - 0.25 * fleck[..., None]) + np.array([0.5, 0.48, 0.43]) * 0.25 * fleck[..., None]
    diffuse = np.clip(colour, 0, 1)
    specular = np.clip(0.05 + 0.15 * height + 0.35 * fleck - 0.05 * cracks, 0, 1)
    return diffuse, specular, normal_map(height, 24.0 * s)


def dirt(size=512, seed=11):
    """Packed mine floor: dusty earth with gravel and a few stones half sunk into it."""
    rng = np.random.default_rng(seed)
    base = fbm(size, 6, 6, seed)
    # Light, warm earth: the floor is the way, and it must read in the dim parts of the mine.
    img = colourise(base, [(0.0, (0.27, 0.21, 0.15)), (0.5, (0.42, 0.34, 0.25)),
                           (1.0, (0.52, 0.43, 0.32))])
    grit = fbm(size, 128, 2, seed + 1)
    img = img * (0.8 + 0.4 * grit[..., None])
    # Gravel at two sizes: cellular stones, each its own shade, lit from above, with a dark rim
    # where it sinks into the earth.
    for cells, share, radius in ((64, 0.2, 0.3), (24, 0.08, 0.24)):
        f1, _, cell, off = worley(size, cells, seed + cells, warped(size, 16, seed + 3, 0.5))
        keep = rng.random(cells * cells) < share
        shade = 0.5 + 0.4 * rng.random(cells * cells)
        stone = keep[cell] & (f1 < radius)
        rim = keep[cell] & (f1 >= radius) & (f1 < radius * 1.3)
        lit = np.clip(0.8 - 1.2 * off[..., 1] / radius * 0.3 - 0.3 * off[..., 0], 0.45, 1.15)
        pebble = np.array([0.46, 0.41, 0.35]) * (shade[cell] * lit)[..., None]
        pebble = pebble * (0.9 + 0.2 * grit[..., None])
        img = np.where(stone[..., None], pebble, img)
        img = np.where(rim[..., None], img * 0.65, img)
    damp = np.clip((fbm(size, 4, 3, seed + 6) - 0.55) * 3, 0, 1)[..., None]
    return np.clip(img * (1 - 0.35 * damp), 0, 1)


def wood(size=256, seed=21, tint=(0.45, 0.30, 0.17)):
    n = fbm(size, 4, 4, seed)
    cols = np.arange(size)[None, :] / size
    grain = 0.5 + 0.5 * np.sin(2 * np.pi * (cols * 12 + n * 3.0))
    t = 0.55 * grain + 0.45 * fbm(size, 16, 3, seed + 5)
    img = np.array(tint)[None, None] * (0.55 + 0.7 * t[..., None])
    return np.clip(img, 0, 1)


def rust(size=256, seed=31):
    blot = fbm(size, 6, 5, seed)
    fine = fbm(size, 32, 2, seed + 3)
    iron = np.array([0.22, 0.22, 0.23]) * (0.8 + 0.4 * fine[..., None])
    rusty = colourise(fine, [(0.0, (0.30, 0.12, 0.05)), (1.0, (0.62, 0.32, 0.12))])
    m = np.clip((blot - 0.42) * 4.0, 0, 1)[..., None]
    return np.clip(iron * (1 - m) + rusty * m, 0, 1)


def crate(size=256, seed=41):
    img = wood(size, seed, tint=(0.55, 0.38, 0.20))
    u = np.arange(size) / size
    border = (np.minimum(u, 1 - u) < 0.08)
    plank_gap = (np.abs(((u * 4) % 1) - 0.5) > 0.47)
    dark = border[None, :] | border[:, None] | plank_gap[:, None]
    img = np.where(dark[..., None], img * 0.55, img)
    diag = np.abs(u[:, None] - u[None, :]) < 0.05
    img = np.where((diag & ~border[None, :] & ~border[:, None])[..., None], img * 0.75, img)
    return img


def stripes(size=128):
    u = np.arange(size) / size
    s = (((u[:, None] + u[None, :]) * 4) % 1) < 0.5
    return np.where(s[..., None], np.array([1.0, 0.85, 0.1]), np.array([0.9, 0.1, 0.05]))
