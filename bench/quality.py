#!/usr/bin/env python3
"""The table of bench/quality.sh, in Markdown: for each input and coder, the
signal-to-noise ratio of the decoded AU file against the reference, and for
the 6 kHz tone the level of what folds down to 2 kHz.

    bench/quality.py DIR

DIR is quality.sh's scratch folder; it leaves there
  inputs.tsv              the inputs' names, one a line
  raw/NAME.reference.raw  the input resampled to 8 kHz by sox, 16-bit little-endian
  raw/NAME.CODER.raw      the coder's AU file decoded by sox, the same
  versions.txt            sox's and ffmpeg's versions

SNR: 10 log10 of the reference's energy over the energy of the difference,
over the whole file less a quarter of a second at either end (the filters'
starts and ends), at the shift of up to 16 samples that gives the coder its
best figure (a coder may delay its output a little; no gain is fitted: a
level that is lost counts as noise). Alias: the DFT of the decoded output at
2 kHz over whole seconds, as dB below the input tone's amplitude.
"""

from __future__ import annotations

import array
import math
import operator
import os
import sys

RATE = 8000
EDGE = RATE // 4
MAX_SHIFT = 16
CODERS = ("default", "standard", "sox", "ffmpeg")
# The inputs, as quality.sh makes them: the label of each row, and for the
# tone to be stopped its amplitude in 16-bit steps and the frequency it folds to.
LABELS = {
    "voice-sample": "voice: samples/voice.wav, mixed to mono (plucked tones below 2.3 kHz)",
    "voice-like": "voice-like: make_wav --signal voice (syllables, hissed consonants to 8 kHz)",
    "voice-like-band": "voice-like, in the telephone band (both sides low-passed by sox at 3.3 kHz)",
    "melody-8bit": "melody, 8-bit stereo mixed to mono (make_wav --bits 8 --channels 2)",
    "tone-3dB": "1 kHz tone, −3 dBFS",
    "tone-20dB": "1 kHz tone, −20 dBFS",
    "tone-40dB": "1 kHz tone, −40 dBFS",
}
ALIASES = {"tone6k-3dB": (32767 * 10 ** (-3 / 20), 2000.0, "6 kHz tone, −3 dBFS: left at 2 kHz")}
FLOOR_DB = -150.0


def read_raw(path: str) -> array.array:
    samples = array.array("h")
    with open(path, "rb") as f:
        samples.frombytes(f.read())
    if sys.byteorder == "big":
        samples.byteswap()
    return samples


def snr_db(reference: array.array, coded: array.array) -> float:
    """The best SNR over shifts of the coded signal by up to MAX_SHIFT samples."""
    n = min(len(reference), len(coded)) - 2 * EDGE - 2 * MAX_SHIFT
    if n <= 0:
        raise ValueError("too short to compare")
    start = EDGE + MAX_SHIFT
    r = reference[start : start + n]
    energy = sum(map(operator.mul, r, r))
    best = -math.inf
    for shift in range(-MAX_SHIFT, MAX_SHIFT + 1):
        y = coded[start + shift : start + shift + n]
        error = sum(map(operator.mul, y, y)) - 2 * sum(map(operator.mul, y, r)) + energy
        if error <= 0:
            return math.inf
        best = max(best, 10 * math.log10(energy / error))
    return best


def level_at_db(coded: array.array, hz: float, amplitude: float) -> float:
    """dB of a tone of `hz` in the output below `amplitude`, over whole seconds."""
    n = (len(coded) - 2 * EDGE) // RATE * RATE
    re = im = 0.0
    for i in range(n):
        v = coded[EDGE + i]
        if v:
            angle = 2 * math.pi * hz * i / RATE
            re += v * math.cos(angle)
            im -= v * math.sin(angle)
    found = 2 * math.hypot(re, im) / n
    return max(FLOOR_DB, 20 * math.log10(found / amplitude)) if found > 0 else FLOOR_DB


def db(v: float) -> str:
    if v == math.inf:
        return "∞"
    return f"≤ {FLOOR_DB:.0f}" if v <= FLOOR_DB else f"{v:.1f}"


def render(folder: str) -> str:
    with open(os.path.join(folder, "inputs.tsv"), encoding="utf-8") as f:
        names = [line.strip() for line in f if line.strip()]
    raw = lambda name, who: read_raw(os.path.join(folder, "raw", f"{name}.{who}.raw"))
    rows, verdicts = [], []
    for name in names:
        if name in ALIASES:
            amplitude, hz, label = ALIASES[name]
            figures = {who: level_at_db(raw(name, who), hz, amplitude) for who in CODERS}
            met = figures["standard"] <= -75.0
            verdicts.append(f"- {label}: standard {db(figures['standard'])} dB, at most −75 dB:"
                            f" **{'met' if met else 'not met'}**")
            rows.append([label + " (dB)"] + [db(figures[who]) for who in CODERS] + ["-"])
            continue
        reference = raw(name, "reference")
        figures = {who: snr_db(reference, raw(name, who)) for who in CODERS}
        gap = figures["standard"] - figures["sox"]
        met = gap >= -1.0
        verdicts.append(f"- {LABELS.get(name, name)}: standard {db(figures['standard'])} dB,"
                        f" sox {db(figures['sox'])} dB, within 1 dB of sox or above: **{'met' if met else 'not met'}**")
        rows.append([LABELS.get(name, name) + " (SNR dB)"] + [db(figures[who]) for who in CODERS]
                    + [f"{gap:+.1f}"])
    header = ["input"] + list(CODERS) + ["standard − sox"]
    lines = ["| " + " | ".join(header) + " |", "|" + "---|" * len(header)]
    lines += ["| " + " | ".join(row) + " |" for row in rows]
    versions = ""
    path = os.path.join(folder, "versions.txt")
    if os.path.exists(path):
        with open(path, encoding="utf-8") as f:
            versions = "; ".join(line.strip() for line in f if line.strip())
    intro = ("Decoded by sox to 16-bit linear at 8 kHz; reference: the input resampled by sox to 8 kHz"
             " in 16 bits." + (f" Versions: {versions}." if versions else ""))
    return "\n".join([intro, ""] + lines + ["", "Targets:", ""] + verdicts) + "\n"


def main(argv: list[str]) -> int:
    if len(argv) != 2:
        print("usage: quality.py DIR", file=sys.stderr)
        return 2
    sys.stdout.write(render(argv[1]))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
