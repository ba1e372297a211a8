# SPDX-License-Identifier: MIT
"""Finds the cues in a recording of SDL's disk audio driver and names each by
the wave file whose samples it carries. The recording is raw 16-bit stereo at
44.1 kHz in the machine's byte order (what the cue player asks the device for),
silence included, written in real time from the first cue on."""

import array
import sys
import wave

RATE = 44100
CHANNELS = 2
THRESHOLD = 200  # |sample| above this is sound; the waves' quiet parts sit below it
BLOCK = RATE // 100  # frames per 10 ms
# Quiet stretches inside one wave last up to about 120 ms; between two cues the
# player needs far longer than this to answer a message box and act again.
MAX_INNER_GAP = 0.3


def _samples(raw):
    a = array.array("h")
    a.frombytes(raw[: len(raw) - len(raw) % 2])
    return a


def load_wave(path):
    """The wave's samples as the device gets them (mono duplicated to both
    channels), and the span from its first to its last audible sample."""
    with wave.open(path) as w:
        if w.getsampwidth() != 2 or w.getframerate() != RATE:
            raise ValueError(f"{path}: expected 16-bit {RATE} Hz")
        mono = w.getnchannels() == 1
        data = _samples(w.readframes(w.getnframes()))
    if sys.byteorder == "big":
        data.byteswap()
    if mono:
        stereo = array.array("h", bytes(4 * len(data)))
        stereo[0::2] = data
        stereo[1::2] = data
        data = stereo
    first, last = _audible_span(data, 0, len(data))
    return data[first:last + 1]


def _audible_span(a, begin, end):
    first = next(i for i in range(begin, end) if abs(a[i]) > THRESHOLD)
    last = next(i for i in range(end - 1, begin - 1, -1) if abs(a[i]) > THRESHOLD)
    # Whole frames.
    return first - first % CHANNELS, last - last % CHANNELS + CHANNELS - 1


def segments(raw):
    """(start, samples) of every stretch of sound in the recording, in order;
    start in seconds from the first sample written."""
    a = _samples(raw)
    step = BLOCK * CHANNELS
    loud = []
    for b in range(0, len(a) // step):
        blk = a[b * step:(b + 1) * step]
        loud.append(max(max(blk), -min(blk)) > THRESHOLD)
    runs = []
    gap_blocks = int(MAX_INNER_GAP * 100)
    for b, on in enumerate(loud):
        if not on:
            continue
        if runs and b - runs[-1][1] <= gap_blocks:
            runs[-1][1] = b
        else:
            runs.append([b, b])
    found = []
    for b0, b1 in runs:
        first, last = _audible_span(a, b0 * step, (b1 + 1) * step)
        found.append((first / (RATE * CHANNELS), a[first:last + 1]))
    return found


def identify(segment, waves):
    """Name of the wave whose samples the segment starts with, or None."""
    probe = min(len(segment), RATE * CHANNELS // 4)
    for name, samples in waves.items():
        if len(samples) < probe:
            continue
        if all(abs(segment[i] - samples[i]) <= 2 for i in range(0, probe, 7)):
            return name
    return None


def _matches_whole(segment, samples):
    return len(segment) >= len(samples) and \
        all(abs(segment[i] - samples[i]) <= 2 for i in range(0, len(samples), 7))


def _split(segment, waves):
    """A stretch of sound cut into the cues it holds: cues played one right
    after another (the four of a won game) leave too short a pause between
    them to be told apart by silence, so a cue whose whole wave is found at
    the start of a longer stretch is cut off there and the rest looked at
    again. [(offset in samples, piece, name or None)]"""
    out = []
    at = 0
    while at < len(segment):
        piece = segment[at:]
        name = identify(piece, waves)
        if name is None or not _matches_whole(piece, waves[name]) or \
                len(piece) - len(waves[name]) <= RATE * CHANNELS // 100:
            out.append((at, piece, name))
            break
        out.append((at, piece[:len(waves[name])], name))
        at += len(waves[name])
        rest = segment[at:]
        loud = next((i for i in range(0, len(rest)) if abs(rest[i]) > THRESHOLD), None)
        if loud is None:
            break
        at += loud - loud % CHANNELS
    return out


def heard(raw, waves):
    """[(name or None, start s, length s, expected length s)] for the recording."""
    out = []
    for start, seg in segments(raw):
        for offset, piece, name in _split(seg, waves):
            expected = len(waves[name]) / (RATE * CHANNELS) if name else None
            out.append((name, start + offset / (RATE * CHANNELS),
                        len(piece) / (RATE * CHANNELS), expected))
    return out
