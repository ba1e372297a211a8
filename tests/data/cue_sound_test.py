#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""What the shipped cues sound like, measured by standard tools.

  cue_sound_test.py loudness DATA_DIR
      Every cue at one integrated loudness and below the true-peak ceiling,
      measured by ffmpeg's EBU R128 meter (ebur128 with peak=true).
  cue_sound_test.py edges DATA_DIR
      Every cue sounds from its start (at most 2 ms before its first sample
      50 dB under full scale) and holds no offset from zero (a mean below
      -60 dBFS).
  cue_sound_test.py words DATA_DIR
      Every spoken cue heard as its words by pocketsphinx with its US English
      model; exits 77 (skipped) when that recogniser is not installed.
"""

import array
import math
import os
import re
import shutil
import subprocess
import sys
import tempfile
import wave

TARGET_LUFS = -16.0
TOLERANCE_LU = 1.0
CEILING_DBTP = -1.0

CUES = [
    "copwhisl.wav", "obnowhs.wav", "siren.wav",
    "ahoo.wav", "laugh1.wav", "waah.wav", "bonewah.wav",
    "Woow1.wav", "applause.wav", "parthorn.wav", "congrats.wav",
    "Thankyou.wav",
]

# The cues that say something, and what a listener should hear. The others are
# whistles, horns, claps and wordless cries.
SPOKEN = {
    "Thankyou.wav": "thank you for playing",
    "congrats.wav": "congratulations",
    "Woow1.wav": "wow",
    "obnowhs.wav": "no no no",
    "laugh1.wav": "ha ha ha",
}

MODEL = "/usr/share/pocketsphinx/model/en-us"


def meter(path):
    """(integrated LUFS, true peak dBTP) of one file by ffmpeg's ebur128 filter."""
    run = subprocess.run(
        ["ffmpeg", "-hide_banner", "-nostats", "-i", path,
         "-af", "ebur128=peak=true", "-f", "null", "-"],
        capture_output=True, text=True, check=True)
    # The summary comes last; the per-frame lines before it carry "I:" too.
    summary = run.stderr[run.stderr.rindex("Summary:"):]
    lufs = re.search(r"^\s+I:\s+(\S+) LUFS", summary, re.M)
    peak = re.search(r"^\s+Peak:\s+(\S+) dBFS", summary, re.M)
    if not lufs or not peak:
        raise RuntimeError(f"{path}: no loudness summary in ffmpeg's output")
    return float(lufs.group(1)), float(peak.group(1))


def check_loudness(data):
    # The integrated value gates 400 ms blocks overlapping by 75 %: every cue
    # lasts well over one block, and one too short to fill a block comes out at
    # the -70 LUFS floor, far outside the window, so it cannot slip through.
    failures = []
    for name in CUES:
        lufs, peak = meter(os.path.join(data, name))
        print(f"{name}: {lufs:.1f} LUFS, true peak {peak:.1f} dBTP")
        if abs(lufs - TARGET_LUFS) > TOLERANCE_LU:
            failures.append(f"{name}: {lufs} LUFS, not within {TOLERANCE_LU} LU of {TARGET_LUFS}")
        if peak > CEILING_DBTP:
            failures.append(f"{name}: true peak {peak} dBTP above {CEILING_DBTP}")
    return failures


LEAD_MS = 2.0
SOUND_DBFS = -50.0
DC_DBFS = -60.0


def samples(path):
    """The first channel of a 16-bit PCM wave as floats in [-1, 1), and its rate."""
    with wave.open(path) as w:
        if w.getsampwidth() != 2:
            raise RuntimeError(f"{path}: not 16-bit")
        raw = array.array("h")
        raw.frombytes(w.readframes(w.getnframes()))
        if sys.byteorder == "big":
            raw.byteswap()
        return [v / 32768.0 for v in raw[::w.getnchannels()]], w.getframerate()


def check_edges(data):
    failures = []
    floor = 10 ** (SOUND_DBFS / 20)
    for name in CUES:
        x, rate = samples(os.path.join(data, name))
        first = next((i for i, v in enumerate(x) if abs(v) >= floor), len(x))
        lead = 1000.0 * first / rate
        mean = sum(x) / len(x)
        dc = 20 * math.log10(abs(mean)) if mean else -math.inf
        print(f"{name}: {lead:.1f} ms before the first sound, offset {dc:.1f} dBFS")
        if lead > LEAD_MS:
            failures.append(f"{name}: {lead:.1f} ms of silence before its first sound")
        if dc > DC_DBFS:
            failures.append(f"{name}: an offset of {dc:.1f} dBFS")
    return failures


def hear(path, scratch):
    """pocketsphinx's words for one file, taken at the model's 16 kHz mono."""
    pcm = os.path.join(scratch, "16k.wav")
    subprocess.run(["ffmpeg", "-hide_banner", "-loglevel", "error", "-y", "-i", path,
                    "-ar", "16000", "-ac", "1", "-c:a", "pcm_s16le", pcm], check=True)
    run = subprocess.run(
        ["pocketsphinx_continuous", "-infile", pcm, "-hmm", f"{MODEL}/en-us",
         "-lm", f"{MODEL}/en-us.lm.bin", "-dict", f"{MODEL}/cmudict-en-us.dict",
         "-logfn", os.devnull],
        capture_output=True, text=True, check=True)
    return run.stdout.split()


def says(heard, words):
    """True when the words were heard in a row, in order."""
    w = words.split()
    return any(heard[i:i + len(w)] == w for i in range(len(heard) - len(w) + 1))


def check_words(data):
    failures = []
    with tempfile.TemporaryDirectory() as scratch:
        heard = {name: hear(os.path.join(data, name), scratch) for name in SPOKEN}
    for name, words in SPOKEN.items():
        print(f"{name}: heard {' '.join(heard[name])!r}, expected {words!r}")
        if not says(heard[name], words):
            failures.append(f"{name}: heard {' '.join(heard[name])!r}, not {words!r}")
        # A recogniser that heard these words in other cues too would prove nothing.
        for other, got in heard.items():
            if other != name and says(got, words):
                failures.append(f"{other}: heard {words!r}, which belongs to {name}")
    return failures


def main():
    mode, data = sys.argv[1], sys.argv[2]
    if mode == "loudness":
        failures = check_loudness(data)
    elif mode == "edges":
        failures = check_edges(data)
    elif mode == "words":
        if not shutil.which("pocketsphinx_continuous") or not os.path.isdir(f"{MODEL}/en-us"):
            print("skipped: the recogniser is not installed "
                  "(Debian packages pocketsphinx and pocketsphinx-en-us)")
            return 77
        failures = check_words(data)
    else:
        print(f"unknown mode {mode!r}", file=sys.stderr)
        return 2
    for f in failures:
        print("FAIL " + f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
