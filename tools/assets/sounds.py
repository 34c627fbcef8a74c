"""Music and sound effects, synthesised with numpy, finished with sox and encoded with lame.

Run: python3 tools/assets/sounds.py REPO_ROOT
Every step is repeatable: fixed seeds, `sox -R`, and lame at a fixed bit rate.
"""
import os
import subprocess
import sys
import tempfile
import wave

import numpy as np

RATE = 22050


def write_wav(path, x):
    pcm = np.clip(np.round(x * 32767), -32768, 32767).astype("<i2")
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(pcm.tobytes())


def encode(x, out, tmp, effects=(), kbps=64):
    raw = os.path.join(tmp, "raw.wav")
    fx = os.path.join(tmp, "fx.wav")
    write_wav(raw, x)
    if effects:
        subprocess.run(["sox", "-R", raw, fx] + list(effects), check=True)
    else:
        fx = raw
    subprocess.run(["lame", "--quiet", "-m", "m", "-b", str(kbps), "--noreplaygain", fx, out],
                   check=True)


def circular_noise(n, rng, lo, hi):
    """Noise band-limited in the frequency domain: its end runs seamlessly into its start."""
    spec = np.fft.rfft(rng.normal(size=n))
    f = np.fft.rfftfreq(n, 1 / RATE)
    shape = np.exp(-((np.log(np.maximum(f, 1)) - np.log((lo * hi) ** 0.5)) ** 2) /
                   (2 * (np.log(hi / lo) / 2) ** 2))
    y = np.fft.irfft(spec * shape, n)
    return y / np.abs(y).max()


def ambience(seconds=40):
    """Calm mine air: drones whose frequencies repeat every `seconds`, a draught, far drips."""
    n = seconds * RATE
    t = np.arange(n) / RATE
    rng = np.random.default_rng(1)
    k = lambda hz: round(hz * seconds) / seconds  # snap to whole cycles per loop
    x = np.zeros(n)
    for hz, amp, lfo in ((55, 0.16, 2), (82.5, 0.10, 3), (110, 0.06, 5), (164.8, 0.035, 4),
                         (220.4, 0.02, 7)):
        env = 0.6 + 0.4 * np.sin(2 * np.pi * lfo * t / seconds + hz)
        x += amp * env * np.sin(2 * np.pi * k(hz) * t)
    wind = circular_noise(n, rng, 150, 900)
    x += 0.12 * wind * (0.6 + 0.4 * np.sin(2 * np.pi * 3 * t / seconds))
    for _ in range(14):  # water drips, wrapped around the loop
        start = int(rng.random() * n)
        f0 = 900 + rng.random() * 900
        d = np.arange(int(0.25 * RATE)) / RATE
        drip = np.sin(2 * np.pi * (f0 + 600 * np.exp(-d * 30)) * d) * np.exp(-d * 18) * 0.12
        idx = (start + np.arange(len(d))) % n
        x[idx] += drip
    x /= np.abs(x).max() * 1.25
    # a soft dip at the seam hides the encoder's few milliseconds of padding
    fade = int(0.25 * RATE)
    ramp = 0.5 - 0.5 * np.cos(np.linspace(0, np.pi, fade))
    x[:fade] *= ramp
    x[-fade:] *= ramp[::-1]
    return x


def snore(seconds=4.0):
    n = int(seconds * RATE)
    t = np.arange(n) / RATE
    rng = np.random.default_rng(2)
    noise = circular_noise(n, rng, 80, 600)
    flutter = 0.5 + 0.5 * np.sign(np.sin(2 * np.pi * 32 * t)) * 0.6
    inhale = np.clip(np.sin(np.pi * t / 1.6), 0, None) * (t < 1.6)
    exhale = np.clip(np.sin(np.pi * (t - 1.9) / 1.3), 0, None) * ((t > 1.9) & (t < 3.2))
    x = noise * (0.9 * inhale * flutter + 0.35 * exhale)
    x += 0.25 * inhale * flutter * np.sin(2 * np.pi * 65 * t)
    return x / np.abs(x).max() * 0.8


def tone(f, dur, amp=0.3, decay=3.0):
    d = np.arange(int(dur * RATE)) / RATE
    env = np.minimum(d / 0.01, 1) * np.exp(-d * decay)
    return amp * env * (np.sin(2 * np.pi * f * d) + 0.3 * np.sin(4 * np.pi * f * d) +
                        0.1 * np.sin(6 * np.pi * f * d))


def jingle(notes, total):
    x = np.zeros(int(total * RATE))
    for start, f, dur in notes:
        s = tone(f, dur)
        i = int(start * RATE)
        x[i:i + len(s)] += s[:len(x) - i]
    return x / np.abs(x).max() * 0.8


def win_jingle():
    c5, e5, g5, c6 = 523.25, 659.26, 783.99, 1046.5
    notes = [(0.0, c5, 0.5), (0.18, e5, 0.5), (0.36, g5, 0.5), (0.54, c6, 1.6),
             (0.9, c5, 1.8), (0.9, e5, 1.8), (0.9, g5, 1.8)]
    return jingle(notes, 3.0)


def lose_jingle():
    g4, eb4, c4, b3 = 392.0, 311.13, 261.63, 246.94
    notes = [(0.0, g4, 0.6), (0.3, eb4, 0.6), (0.6, c4, 0.7), (0.95, b3, 1.4), (0.95, 185.0, 1.4)]
    return jingle(notes, 2.6)


def hurt(seconds=0.35):
    """A short blow: a falling thump under a burst of rough noise."""
    n = int(seconds * RATE)
    d = np.arange(n) / RATE
    rng = np.random.default_rng(3)
    attack = np.minimum(d / 0.004, 1)
    sweep = np.cumsum(170 * np.exp(-d * 6) + 70) / RATE
    thump = np.sin(2 * np.pi * sweep) * np.exp(-d * 11)
    grit = circular_noise(n, rng, 200, 2500) * np.exp(-d * 28)
    x = attack * (0.9 * thump + 0.45 * grit)
    return x / np.abs(x).max() * 0.85


def eat_cue():
    """A soft rising pair of notes: life given back."""
    notes = [(0.0, 587.33, 0.35), (0.09, 880.0, 0.45)]
    return jingle(notes, 0.55) * 0.6


def write_all(root):
    sdir = os.path.join(root, "Assets", "sounds")
    os.makedirs(sdir, exist_ok=True)
    with tempfile.TemporaryDirectory() as tmp:
        encode(ambience(), os.path.join(sdir, "hazy-cosmos.mp3"), tmp, ["lowpass", "3000"], kbps=64)
        encode(snore(), os.path.join(sdir, "snore.mp3"), tmp, kbps=64)
        encode(win_jingle(), os.path.join(sdir, "win.mp3"), tmp, ["reverb", "40"], kbps=64)
        encode(lose_jingle(), os.path.join(sdir, "lose.mp3"), tmp, ["reverb", "40"], kbps=64)
        encode(hurt(), os.path.join(sdir, "hurt.mp3"), tmp, ["lowpass", "4000"], kbps=64)
        encode(eat_cue(), os.path.join(sdir, "eat.mp3"), tmp, ["reverb", "20"], kbps=64)


if __name__ == "__main__":
    write_all(sys.argv[1])
