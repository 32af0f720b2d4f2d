#!/usr/bin/env python3
"""Writes the short sound clips of the collection as WAV files (16-bit PCM, mono, 11025 Hz).

Every clip is synthesised from a fixed recipe and a fixed random seed, so running the tool again
gives the same bytes. Usage: gen_sounds.py [OUTPUT_DIR] (default: assets/audio beside this tool).
"""
import math
import os
import random
import struct
import sys
import wave
import zlib

RATE = 11025


def frames(seconds):
    return int(round(seconds * RATE))


def sine(freq, t):
    return math.sin(2.0 * math.pi * freq * t)


def env_decay(t, rate):
    return math.exp(-t * rate)


def fade(samples, seconds=0.004):
    """Short fade in and out so a clip starts and ends at silence (no clicks)."""
    n = len(samples)
    k = min(frames(seconds), n // 2)
    for i in range(k):
        g = i / k
        samples[i] *= g
        samples[n - 1 - i] *= g
    return samples


def lowpass(samples, alpha):
    out, y = [], 0.0
    for x in samples:
        y += alpha * (x - y)
        out.append(y)
    return out


def noise(rng, n):
    return [rng.uniform(-1.0, 1.0) for _ in range(n)]


def click(rng):
    n = frames(0.05)
    return fade([0.8 * sine(1200, i / RATE) * env_decay(i / RATE, 90) for i in range(n)], 0.001)


def bow_shoot(rng):
    n = frames(0.25)
    hiss = lowpass(noise(rng, n), 0.5)
    out, phase = [], 0.0
    for i in range(n):
        t = i / RATE
        phase += 2 * math.pi * (320 - 500 * t) / RATE
        out.append(0.55 * math.sin(phase) * env_decay(t, 14) + 0.35 * hiss[i] * env_decay(t, 30))
    return fade(out)


def arrow_hit(rng):
    n = frames(0.12)
    thud = lowpass(noise(rng, n), 0.25)
    return fade([(0.7 * sine(120, i / RATE) + 0.5 * thud[i]) * env_decay(i / RATE, 35) for i in range(n)])


def balloon_explode(rng):
    n = frames(0.3)
    pop = noise(rng, n)
    return fade([0.9 * pop[i] * env_decay(i / RATE, 18) for i in range(n)], 0.001)


def cheer(rng, rising=False):
    n = frames(0.45)
    crowd = lowpass(noise(rng, n), 0.35)
    notes = [523.25, 659.25, 783.99] if rising else [392.0, 493.88, 587.33]
    out = []
    for i in range(n):
        t = i / RATE
        swell = math.sin(math.pi * t / 0.45)
        tone = sum(sine(f, t) for j, f in enumerate(notes) if t >= j * 0.1) / 3.0
        out.append(0.45 * crowd[i] * swell + 0.35 * tone * swell)
    return fade(out)


def beng(rng, base):
    n = frames(0.2)
    return fade([(0.5 * sine(base, i / RATE) + 0.25 * sine(base * 1.5, i / RATE) + 0.15 * sine(base * 2.76, i / RATE))
                 * env_decay(i / RATE, 16) for i in range(n)], 0.001)


def ripe_paper(rng):
    n = frames(0.35)
    out = [0.0] * n
    hiss = lowpass(noise(rng, n), 0.6)
    for i in range(n):
        if rng.random() < 0.04:
            out[i] = rng.uniform(-0.9, 0.9)
        out[i] += 0.25 * hiss[i]
    return fade(lowpass(out, 0.7))


def slap(rng, brightness, body):
    n = frames(0.15)
    crack = lowpass(noise(rng, n), brightness)
    return fade([(0.8 * crack[i] + 0.4 * sine(body, i / RATE)) * env_decay(i / RATE, 40) for i in range(n)], 0.001)


def soo(rng):
    n = frames(0.3)
    src = noise(rng, n)
    out, y = [], 0.0
    for i in range(n):
        t = i / RATE
        alpha = 0.05 + 0.5 * (t / 0.3)
        y += alpha * (src[i] - y)
        out.append(0.8 * y * math.sin(math.pi * t / 0.3))
    return fade(out)


def music_loop(rng, root, beat_hz):
    """A loop of 0.48 s whose tones fit whole cycles, so it repeats without a seam."""
    length = 0.48
    n = frames(length)
    kick = lowpass(noise(rng, frames(0.03)), 0.2)
    out = []
    for i in range(n):
        t = i / RATE
        beat_t = t % (1.0 / beat_hz)
        bass = 0.35 * sine(root, t) * (0.6 + 0.4 * env_decay(beat_t, 10))
        lead = 0.15 * sine(root * 3, t) * env_decay(beat_t, 6)
        hit = kick[int(beat_t * RATE)] * 0.5 if beat_t < 0.03 else 0.0
        out.append(bass + lead + hit)
    return out


def dance_song(rng, bpm, notes):
    """One bar of four beats at bpm, a loop: kick on every beat, a clap on two and four, hats between,
    and a plucked bass note per beat (notes: four frequencies). Every sound dies away inside its beat,
    so the bar repeats without a seam."""
    beat = 60.0 / bpm
    n = frames(4 * beat)
    clap = lowpass(noise(rng, frames(0.08)), 0.6)
    hat = noise(rng, frames(0.03))
    out = []
    for i in range(n):
        t = i / RATE
        k = min(3, int(t / beat))
        bt = t - k * beat
        half = bt - beat / 2
        # Kick: a falling tone.
        v = 0.55 * math.sin(2 * math.pi * (55 * bt + 60 * (1 - math.exp(-bt * 30)) / 30)) * env_decay(bt, 14)
        if k in (1, 3) and bt < 0.08:
            v += 0.35 * clap[int(bt * RATE)] * env_decay(bt, 30)
        if 0 <= half < 0.03:
            v += 0.18 * hat[int(half * RATE)] * env_decay(half, 120)
        f = notes[k]
        v += 0.25 * (sine(f, bt) + 0.4 * sine(2 * f, bt)) * env_decay(bt, 7) * min(1.0, bt / 0.003)
        out.append(v * min(1.0, (beat - bt) / 0.01))
    return out


def ka_sound(rng):
    n = frames(0.1)
    knock = lowpass(noise(rng, n), 0.4)
    return fade([(0.6 * sine(820, i / RATE) + 0.3 * knock[i]) * env_decay(i / RATE, 45) for i in range(n)], 0.001)


def anime_wow(rng):
    n = frames(0.45)
    out, phase = [], 0.0
    for i in range(n):
        t = i / RATE
        f = 400 + 500 * (t / 0.45) + 20 * math.sin(2 * math.pi * 7 * t)
        phase += 2 * math.pi * f / RATE
        out.append(0.6 * math.sin(phase) * math.sin(math.pi * t / 0.45))
    return fade(out)


def coins_short(rng):
    n = frames(0.3)
    out = []
    for i in range(n):
        t = i / RATE
        f = 987.77 if t < 0.08 else 1318.51
        start = 0.0 if t < 0.08 else 0.08
        out.append(0.6 * sine(f, t) * env_decay(t - start, 12))
    return fade(out, 0.002)


# Resource path under assets/audio -> recipe.
CLIPS = {
    "click": click,
    "bow_shoot": bow_shoot,
    "arrow_hit": arrow_hit,
    "balloon_explode": balloon_explode,
    "cheer": lambda r: cheer(r),
    "cheer_1": lambda r: cheer(r, rising=True),
    "beng_0": lambda r: beng(r, 880),
    "beng_1": lambda r: beng(r, 660),
    "ripe_paper": ripe_paper,
    "slap_sound_0": lambda r: slap(r, 0.9, 180),
    "slap_sound_1": lambda r: slap(r, 0.6, 150),
    "slap_sound_2": lambda r: slap(r, 0.35, 110),
    "soo": soo,
    "dance_music": lambda r: music_loop(r, 125.0, 4.1666666667),
    "bgm": lambda r: music_loop(r, 87.5, 2.0833333333),
    "dance_song_0": lambda r: dance_song(r, 120, [110.0, 110.0, 146.83, 130.81]),
    "dance_song_1": lambda r: dance_song(r, 135, [123.47, 164.81, 146.83, 110.0]),
    "dance_song_2": lambda r: dance_song(r, 150, [130.81, 130.81, 174.61, 196.0]),
    "ka_sound": ka_sound,
    "anime_wow": anime_wow,
    "coins_short": coins_short,
}


def write_wav(path, samples):
    data = b"".join(struct.pack("<h", max(-32767, min(32767, int(round(s * 32767))))) for s in samples)
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(data)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    out_dir = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "..", "assets", "audio")
    os.makedirs(out_dir, exist_ok=True)
    for name, recipe in CLIPS.items():
        rng = random.Random(zlib.crc32(name.encode()))
        samples = recipe(rng)
        path = os.path.join(out_dir, name + ".wav")
        write_wav(path, samples)
        print("%s  %.3f s" % (os.path.relpath(path), len(samples) / RATE))


if __name__ == "__main__":
    main()
