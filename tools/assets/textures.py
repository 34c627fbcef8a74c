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


def rock(size=512, seed=1):
    base = fbm(size, 4, 6, seed)
    ridge = 1.0 - np.abs(fbm(size, 6, 4, seed + 100) - 0.5) * 2.0
    cracks = np.clip((ridge - 0.82) * 6.0, 0, 1)
    rows = np.arange(size)[:, None] / size
    strata = 0.5 + 0.5 * np.sin(2 * np.pi * (rows * 6 + base * 1.5))
    height = 0.55 * base + 0.2 * strata - 0.35 * cracks
    tone = np.clip(0.15 + 0.85 * (height - height.min()) / np.ptp(height), 0, 1)
    diffuse = colourise(tone, [(0.0, (0.10, 0.08, 0.07)), (0.4, (0.33, 0.28, 0.24)),
                               (0.7, (0.50, 0.44, 0.38)), (1.0, (0.66, 0.60, 0.52))])
    mineral = np.clip((fbm(size, 16, 3, seed + 7) - 0.62) * 5, 0, 1)[..., None]
    diffuse = diffuse * (1 - 0.5 * mineral) + np.array([0.55, 0.36, 0.18]) * 0.5 * mineral
    specular = np.clip(0.08 + 0.5 * mineral[..., 0] + 0.25 * (1 - cracks) * base ** 3, 0, 1)
    return diffuse, specular, normal_map(height, 6.0)


def dirt(size=512, seed=11):
    base = fbm(size, 8, 6, seed)
    rng = np.random.default_rng(seed)
    img = colourise(base, [(0.0, (0.16, 0.12, 0.09)), (0.5, (0.32, 0.25, 0.18)),
                           (1.0, (0.46, 0.38, 0.29))])
    yy, xx = np.mgrid[0:size, 0:size]
    for _ in range(260):  # pebbles, wrapped so the tile stays seamless
        cx, cy = rng.random(2) * size
        r = 2 + rng.random() * 6
        dx = (xx - cx + size / 2) % size - size / 2
        dy = (yy - cy + size / 2) % size - size / 2
        d = np.sqrt(dx * dx + dy * dy) / r
        m = np.clip(1 - d, 0, 1) ** 0.5
        shade = 0.35 + 0.35 * rng.random()
        img = img * (1 - m[..., None]) + (shade * np.array([1.0, 0.95, 0.88]))[None, None] * \
            (0.7 + 0.3 * (1 - d[..., None])) * m[..., None]
    return np.clip(img, 0, 1)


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
