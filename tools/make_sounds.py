#!/usr/bin/env python3
"""Synthesises the game's sound effects and ambience loops into small mono WAV files.

    python3 tools/make_sounds.py [--out assets/sounds]

Deterministic (fixed integer PRNG), standard library only (the wave module writes the files).
Effects are short; the three ambience loops (jungle, beach, mountain) end where they begin, so
they loop without a click.
"""
import argparse
import math
import os
import struct
import wave

RATE = 16000  # samples per second: plenty for effects, and keeps the files small


class Rng:
    def __init__(self, seed):
        self.s = (seed * 2654435761 + 1) & 0xFFFFFFFF or 1

    def uniform(self):
        s = self.s
        s ^= (s << 13) & 0xFFFFFFFF
        s ^= s >> 17
        s ^= (s << 5) & 0xFFFFFFFF
        self.s = s
        return s / 4294967296.0

    def noise(self):
        return self.uniform() * 2 - 1


def write_wav(path, samples):
    peak = max(1e-6, max(abs(s) for s in samples))
    scale = 0.9 / peak if peak > 0.9 else 1.0
    frames = b"".join(struct.pack("<h", int(max(-1, min(1, s * scale)) * 32767)) for s in samples)
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(frames)


def envelope(n, attack, decay_power=2.0):
    a = max(1, int(attack * RATE))
    return [min(1.0, i / a) * (1 - i / n) ** decay_power for i in range(n)]


def lowpass(samples, alpha):
    out, y = [], 0.0
    for s in samples:
        y += alpha * (s - y)
        out.append(y)
    return out


def noise_burst(seed, seconds, alpha, attack=0.002, power=2.0):
    rng = Rng(seed)
    n = int(seconds * RATE)
    env = envelope(n, attack, power)
    return [v * e for v, e in zip(lowpass([rng.noise() for _ in range(n)], alpha), env)]


def tone(freq_start, freq_end, seconds, wave_shape="sine", power=2.0):
    n = int(seconds * RATE)
    env = envelope(n, 0.003, power)
    out, phase = [], 0.0
    for i in range(n):
        f = freq_start + (freq_end - freq_start) * i / n
        phase += 2 * math.pi * f / RATE
        v = math.sin(phase) if wave_shape == "sine" else (1.0 if math.sin(phase) > 0 else -1.0) * 0.5
        out.append(v * env[i])
    return out


def mix(*tracks):
    n = max(len(t) for t in tracks)
    return [sum(t[i] for t in tracks if i < len(t)) for i in range(n)]


def gain(track, g):
    return [s * g for s in track]


def step(seed, alpha, seconds=0.12):
    return noise_burst(seed, seconds, alpha, 0.003, 3.0)


def explosion():
    boom = noise_burst(40, 1.2, 0.05, 0.004, 1.6)
    rumble = gain(tone(70, 30, 1.2, power=1.5), 0.6)
    return mix(boom, rumble)


def vibrato(freq_start, freq_end, seconds, rate, depth, power=1.5):
    """A voiced cry: a tone whose pitch wobbles `depth` (share of the pitch) `rate` times a second."""
    n = int(seconds * RATE)
    env = envelope(n, 0.01, power)
    out, phase = [], 0.0
    for i in range(n):
        f = (freq_start + (freq_end - freq_start) * i / n) * (1 + depth * math.sin(2 * math.pi * rate * i / RATE))
        phase += 2 * math.pi * f / RATE
        # A few harmonics make it a voice rather than a whistle.
        out.append((math.sin(phase) + 0.5 * math.sin(2 * phase) + 0.25 * math.sin(3 * phase)) * env[i])
    return out


def clicks(seed, count, spacing, alpha):
    """Dry clicks one after another: bones rattling, claws snapping."""
    out = []
    for k in range(count):
        out = mix(out or [0.0], [0.0] * int(k * spacing * RATE) + noise_burst(seed + k, 0.04, alpha, 0.0005, 4))
    return out


def loop(seed, seconds, layers):
    """Sum of layers, cross-faded end to start so the loop is seamless."""
    n = int(seconds * RATE)
    fade = int(0.25 * RATE)
    track = [0.0] * (n + fade)
    for layer in layers:
        for i, v in enumerate(layer(n + fade)):
            track[i] += v
    out = track[:n]
    for i in range(fade):  # the tail after n blends into the head
        t = i / fade
        out[i] = out[i] * t + track[n + i] * (1 - t)
    return out


def wind(seed, alpha, level, swell):
    def make(n):
        rng = Rng(seed)
        base = lowpass([rng.noise() for _ in range(n)], alpha)
        return [v * level * (0.6 + 0.4 * math.sin(2 * math.pi * i / (swell * RATE))) for i, v in enumerate(base)]

    return make


def waves(seed):
    def make(n):
        rng = Rng(seed)
        base = lowpass([rng.noise() for _ in range(n)], 0.08)
        period = 1.5 * RATE
        return [v * 0.9 * max(0.0, math.sin(math.pi * (i % period) / period)) ** 2 for i, v in enumerate(base)]

    return make


def chirps(seed, count, low, high, level):
    def make(n):
        rng = Rng(seed)
        out = [0.0] * n
        for _ in range(count):
            start = int(rng.uniform() * (n - RATE * 0.3))
            f0 = low + rng.uniform() * (high - low)
            for k, v in enumerate(tone(f0, f0 * 1.3, 0.08 + rng.uniform() * 0.1)):
                out[start + k] += v * level
        return out

    return make


SOUNDS = {
    "step_grass": lambda: step(1, 0.25),
    "step_sand": lambda: step(2, 0.5),
    "step_stone": lambda: mix(step(3, 0.7, 0.08), gain(tone(900, 600, 0.05), 0.2)),
    "step_wood": lambda: mix(step(4, 0.3), gain(tone(220, 180, 0.1), 0.5)),
    "swim": lambda: noise_burst(5, 0.4, 0.1, 0.08, 1.5),
    "hit": lambda: mix(noise_burst(10, 0.15, 0.3, 0.001, 3), gain(tone(160, 80, 0.15), 0.8)),
    "hit_flesh": lambda: mix(noise_burst(11, 0.2, 0.15, 0.001, 2.5), gain(tone(120, 60, 0.2), 0.6)),
    "sword_swing": lambda: noise_burst(12, 0.25, 0.35, 0.06, 1.5),
    "bow_shot": lambda: mix(gain(tone(420, 200, 0.18), 0.6), noise_burst(13, 0.1, 0.4)),
    "pistol_shot": lambda: mix(noise_burst(20, 0.35, 0.6, 0.001, 4), gain(tone(180, 60, 0.2), 0.5)),
    "musket_shot": lambda: mix(noise_burst(21, 0.6, 0.45, 0.001, 3), gain(tone(120, 40, 0.35), 0.7)),
    "explosion": explosion,
    "block_break": lambda: mix(noise_burst(30, 0.25, 0.35, 0.001, 2), gain(tone(300, 150, 0.1), 0.3)),
    "block_place": lambda: mix(noise_burst(31, 0.1, 0.2, 0.001, 3), gain(tone(200, 200, 0.08), 0.4)),
    "pickup": lambda: mix(tone(660, 660, 0.07), [0.0] * int(0.06 * RATE) + tone(990, 990, 0.1)),
    "potion": lambda: mix(tone(400, 900, 0.4), gain(noise_burst(32, 0.4, 0.1, 0.05, 1), 0.3)),
    "build_sand": lambda: noise_burst(34, 0.12, 0.45, 0.002, 3),
    "build_soft": lambda: mix(noise_burst(35, 0.12, 0.2, 0.002, 3), gain(tone(150, 130, 0.08), 0.4)),
    "build_stone": lambda: mix(noise_burst(36, 0.1, 0.6, 0.001, 4), gain(tone(520, 380, 0.07), 0.4)),
    "build_wood": lambda: mix(noise_burst(37, 0.1, 0.3, 0.001, 3), gain(tone(260, 220, 0.12), 0.6)),
    "dig_sand": lambda: noise_burst(38, 0.22, 0.5, 0.01, 2),
    "dig_dirt": lambda: noise_burst(39, 0.22, 0.25, 0.01, 2),
    "dig_grass": lambda: mix(noise_burst(41, 0.22, 0.3, 0.01, 2), gain(noise_burst(42, 0.15, 0.8, 0.001, 4), 0.3)),
    "break_stone": lambda: mix(noise_burst(43, 0.35, 0.65, 0.001, 2.5), gain(tone(420, 200, 0.2), 0.4)),
    "break_wood": lambda: mix(noise_burst(44, 0.3, 0.3, 0.001, 2.5), gain(tone(240, 120, 0.25), 0.6)),
    "break_leaves": lambda: noise_burst(45, 0.3, 0.7, 0.02, 1.8),
    "break_glass": lambda: mix(noise_burst(46, 0.4, 0.9, 0.001, 2.5), gain(tone(2400, 1800, 0.3), 0.35),
                               gain(tone(3100, 2900, 0.25), 0.25)),
    "splash": lambda: mix(noise_burst(47, 0.5, 0.15, 0.02, 1.6), gain(tone(300, 700, 0.15), 0.2)),
    "swing": lambda: noise_burst(48, 0.22, 0.4, 0.07, 1.4),
    "fuse": lambda: noise_burst(49, 0.8, 0.9, 0.01, 0.6),
    "drink": lambda: mix(*[[0.0] * int(k * 0.09 * RATE) + tone(300 + 60 * k, 420 + 60 * k, 0.07) for k in range(4)]),
    "click": lambda: tone(1200, 900, 0.04, power=3),
    "hover": lambda: gain(tone(1800, 1800, 0.03, power=3), 0.4),
    "cancel": lambda: tone(300, 200, 0.15, "square"),
    "death": lambda: mix(tone(300, 90, 0.8, power=1.2), gain(noise_burst(33, 0.8, 0.1, 0.01, 1.5), 0.3)),
    # creatures
    "cannibal_hurt": lambda: mix(vibrato(260, 200, 0.3, 9, 0.05), gain(noise_burst(80, 0.2, 0.2, 0.005, 2), 0.3)),
    "cannibal_death": lambda: mix(vibrato(240, 110, 0.9, 6, 0.06, 1.2), gain(noise_burst(81, 0.7, 0.1, 0.02, 1.5), 0.2)),
    "skeleton_hurt": lambda: clicks(82, 5, 0.05, 0.8),
    "skeleton_death": lambda: mix(clicks(90, 12, 0.06, 0.75), gain(tone(180, 90, 0.8, power=1.2), 0.3)),
    "gator_snap": lambda: mix(noise_burst(100, 0.08, 0.9, 0.0005, 5), gain(tone(140, 60, 0.25), 0.7)),
    "gator_hurt": lambda: mix(noise_burst(101, 0.5, 0.05, 0.03, 1.5), gain(tone(90, 60, 0.5), 0.5)),
    "panther_growl": lambda: mix(vibrato(110, 90, 0.7, 28, 0.15, 1.3), gain(noise_burst(102, 0.7, 0.08, 0.05, 1.5), 0.4)),
    "panther_hurt": lambda: vibrato(420, 300, 0.35, 12, 0.08),
    "crab_pinch": lambda: clicks(103, 2, 0.07, 0.9),
    "crab_hurt": lambda: mix(clicks(106, 3, 0.04, 0.6), gain(tone(900, 700, 0.1), 0.2)),
    "piranha_bite": lambda: mix(noise_burst(104, 0.1, 0.6, 0.001, 4), gain(tone(500, 300, 0.08), 0.3)),
    "pig_squeal": lambda: vibrato(700, 1100, 0.4, 14, 0.04),
    "pig_death": lambda: mix(vibrato(900, 350, 0.8, 10, 0.05, 1.2), gain(noise_burst(105, 0.6, 0.15, 0.02, 1.5), 0.2)),
    "parrot_squawk": lambda: vibrato(1500, 1900, 0.25, 35, 0.1),
    "parrot_death": lambda: vibrato(1800, 700, 0.5, 30, 0.1, 1.2),
    "chest_open": lambda: mix(gain(tone(160, 120, 0.4), 0.4), noise_burst(107, 0.35, 0.2, 0.05, 1.5),
                              [0.0] * int(0.3 * RATE) + gain(noise_burst(108, 0.1, 0.5, 0.001, 3), 0.6)),
    "ambience_jungle": lambda: loop(50, 3.0, [wind(51, 0.03, 0.25, 4.0), chirps(52, 14, 2200, 4200, 0.25),
                                               chirps(53, 6, 700, 1100, 0.2)]),
    "ambience_beach": lambda: loop(60, 3.0, [waves(61), wind(62, 0.02, 0.15, 5.0), chirps(63, 3, 1500, 1900, 0.15)]),
    "ambience_mountain": lambda: loop(70, 3.0, [wind(71, 0.015, 0.8, 2.0), wind(72, 0.06, 0.15, 4.0)]),
}


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    here = os.path.dirname(os.path.abspath(__file__))
    parser.add_argument("--out", default=os.path.join(here, "..", "assets", "sounds"))
    args = parser.parse_args()
    os.makedirs(args.out, exist_ok=True)
    for name, make in SOUNDS.items():
        write_wav(os.path.join(args.out, name + ".wav"), make())
    print(f"wrote {len(SOUNDS)} sounds to {os.path.normpath(args.out)}")


if __name__ == "__main__":
    main()
