#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Writes a crowd's applause as a mono 32-bit PCM wave: applause.py OUT.wav

Every clapper has hands of their own (a resonance and a damping), a distance
from the listener (how loud and how dull they come across) and a beat that
drifts. Each clap is a fresh burst of noise through that clapper's resonance,
so no two claps are alike. One fixed seed makes the crowd clap the same way on
every run; the per-sample loops use plain arithmetic only, so the C library's
maths touches just a few filter coefficients.
"""

import math
import random
import struct
import sys
import wave

RATE = 44100
SECONDS = 2.6
SEED = 1994
CLAPPERS = 70


def biquad_bandpass(freq, q):
    """Coefficients (b0, b2, a1, a2) of a constant-peak band-pass; b1 is 0, b2 is -b0."""
    w = 2 * math.pi * freq / RATE
    alpha = math.sin(w) / (2 * q)
    a0 = 1 + alpha
    return alpha / a0, -2 * math.cos(w) / a0, (1 - alpha) / a0


def one_pole(cutoff):
    """Smoothing factor of a one-pole low-pass at this cutoff."""
    return 1 - math.exp(-2 * math.pi * cutoff / RATE)


def clap(rng, out, start, hands, gain):
    """Adds one clap at sample `start`: a sharp burst that rings in the hands' resonance."""
    freq, q, decay, dullness = hands
    # No two claps of one person hit the same way.
    b0, a1, a2 = biquad_bandpass(freq * rng.uniform(0.9, 1.1), q * rng.uniform(0.8, 1.25))
    tau = decay * rng.uniform(0.8, 1.3)  # seconds for the ring to fall by 1/e
    fall = 1 - 1 / (tau * RATE)
    length = min(int(tau * RATE * 7), len(out) - start)
    attack = int(RATE * rng.uniform(0.0004, 0.0012))
    # A little of the raw burst gets through too: the slap of skin on skin.
    slap = rng.uniform(0.15, 0.35)
    lp = one_pole(dullness)
    x1 = x2 = y1 = y2 = low = 0.0
    env = 1.0
    for i in range(length):
        if i < attack:
            e = (i + 1) / attack
        else:
            env *= fall
            e = env
        x = rng.uniform(-1.0, 1.0) * e
        y = b0 * (x - x2) - a1 * y1 - a2 * y2
        x2, x1 = x1, x
        y2, y1 = y1, y
        low += lp * (y * 3.0 + x * slap - low)
        out[start + i] += gain * low


def crowd():
    rng = random.Random(SEED)
    total = int(RATE * SECONDS)
    out = [0.0] * total
    for _ in range(CLAPPERS):
        distance = rng.uniform(1.0, 6.0)
        hands = (
            rng.uniform(700, 2600),  # cupped hands ring low, flat hands high
            rng.uniform(2.0, 6.0),
            rng.uniform(0.004, 0.011),
            # Far clappers reach us duller.
            rng.uniform(5000, 11000) / distance ** 0.5,
        )
        loud = 1.0 / distance
        period = rng.uniform(0.17, 0.29)
        # The crowd joins in over the first quarter second, and people stop
        # one by one towards the end.
        t = rng.uniform(0.0, 0.25)
        stop = rng.uniform(1.7, SECONDS - 0.05)
        while t < stop:
            swell = min(1.0, 0.35 + t / 0.3)
            fade = min(1.0, max(0.0, (stop - t) / 0.5))
            gain = loud * swell * (0.4 + 0.6 * fade) * rng.uniform(0.7, 1.15)
            clap(rng, out, int(t * RATE), hands, gain)
            # The beat drifts: nobody claps like a metronome.
            period *= rng.uniform(0.96, 1.04)
            t += period * rng.uniform(0.85, 1.15)
    return out


def write(path, samples):
    peak = max(abs(s) for s in samples) or 1.0
    scale = 0.5 * 2147483647 / peak
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(4)
        w.setframerate(RATE)
        w.writeframes(b"".join(struct.pack("<i", round(s * scale)) for s in samples))


if __name__ == "__main__":
    write(sys.argv[1], crowd())
