"""The benchmark's targets and whether a run meets them: each a verdict (met,
not met or not measured), the figures behind it, and the measured value the
README's table shows.
"""

from __future__ import annotations

from dataclasses import dataclass
from typing import Callable, Optional

from figures import (
    BATCH_OF_MINUTES,
    BATCH_OF_SECONDS,
    EIGHT_KHZ,
    HOUR,
    MEMORY_LIMIT,
    MODE_LABEL,
    MODES,
    ONE_SECOND,
    SIX_CHANNELS,
    THREE_HOURS,
    TWELVE_HOURS,
    Measurements,
    Wave,
    kib_to_bytes,
    mib,
    secs,
    times_x,
)


@dataclass(frozen=True)
class Verdict:
    state: str  # "met", "not met" or "not measured"
    figures: str
    value: str = "-"  # the measured quantity alone, for the README's table


def _ratio_verdict(
    m: Measurements,
    command: str,
    other: str,
    command_on_top: bool,
    holds: Callable[[float], bool],
    name: str,
    modes: tuple[str, ...],
) -> Verdict:
    """command ÷ other (or other ÷ command) on `name` holding in every one of
    `modes`, with both medians beside each ratio."""
    parts, values, met = [], [], True
    for mode in modes:
        r = (
            m.ratio(name, mode, command, other)
            if command_on_top
            else m.ratio(name, mode, other, command)
        )
        if r is None:
            return Verdict("not measured", f"no {other} or no {command} on {name}")
        met = met and holds(r)
        values.append(times_x(r))
        label = f"mix {MODE_LABEL[mode]}: " if len(modes) > 1 else ""
        parts.append(
            f"{label}{times_x(r)}; medians {command} {secs(m.median(name, mode, command))} s,"
            f" {other} {secs(m.median(name, mode, other))} s"
        )
    return Verdict("met" if met else "not met", "; ".join(parts), ", ".join(values))


def faster_than(
    m: Measurements,
    peer: str,
    at_least: float,
    command: str = "tobrino",
    name: str = HOUR,
    modes: tuple[str, ...] = ("mix",),
) -> Verdict:
    """peer ÷ command at least `at_least` on `name`, in every one of `modes`."""
    return _ratio_verdict(m, command, peer, False, lambda r: r >= at_least, name, modes)


def at_most_times(
    m: Measurements,
    command: str,
    base: str,
    at_most: float,
    name: str = HOUR,
    modes: tuple[str, ...] = ("mix",),
) -> Verdict:
    """command ÷ base at most `at_most` on `name`, in every one of `modes`."""
    return _ratio_verdict(m, command, base, True, lambda r: r <= at_most, name, modes)


def within_reading(m: Measurements, at_most: float) -> Verdict:
    return at_most_times(m, "tobrino", "cat", at_most)


def memory_within_limit(
    m: Measurements, names: list[str], commands: tuple[str, ...] = ("tobrino",)
) -> Verdict:
    parts, over, missing = [], False, []
    highest: Optional[tuple[float, str]] = None
    for command in commands:
        for name in names:
            for mode in MODES:
                peak = kib_to_bytes(m.median(name, mode, command, lambda s: s.kib))
                if peak is None:
                    missing.append(f"{command} on {name} mix {MODE_LABEL[mode]}")
                    continue
                over = over or peak > MEMORY_LIMIT
                case = f"{command} {name} mix {MODE_LABEL[mode]} {mib(peak)} MiB"
                parts.append(case)
                if highest is None or peak > highest[0]:
                    highest = (peak, case)
    figures = "; ".join(parts)
    value = "-" if highest is None else highest[1]
    if over:
        return Verdict("not met", figures, value)
    if missing:
        return Verdict("not measured", "no figure for " + ", ".join(missing))
    return Verdict("met", figures, value)


@dataclass(frozen=True)
class PastStartUp:
    """A command's time on the hour input less its time on one second of the
    same format: what the conversion costs once the program has started."""

    hour: float
    second: float

    @property
    def difference(self) -> float:
        return self.hour - self.second


def past_start_up(m: Measurements, command: str, mode: str) -> Optional[PastStartUp]:
    hour = m.median(HOUR, mode, command)
    second = m.median(ONE_SECOND, mode, command)
    if hour is None or second is None:
        return None
    return PastStartUp(hour, second)


# The native command that writes as the Windows program does in the
# benchmark: over the AU file beside the input.
NATIVE_LIKE_WINE = "replace"


def wine_past_start_up(m: Measurements, at_most: float) -> Verdict:
    wine, native = past_start_up(m, "wine", "mix"), past_start_up(m, NATIVE_LIKE_WINE, "mix")
    if wine is None or native is None:
        return Verdict("not measured", f"no Windows program, or not on {HOUR} and {ONE_SECOND}")
    if native.difference <= 0:
        return Verdict("not measured", "the native command was no slower on the hour than on a second")
    r = wine.difference / native.difference
    figures = (
        f"{times_x(r)}; Wine {wine.hour:.3f} − {wine.second:.3f} = {wine.difference:.3f} s,"
        f" native {native.hour:.3f} − {native.second:.3f} = {native.difference:.3f} s"
    )
    return Verdict("met" if r <= at_most else "not met", figures, times_x(r))


@dataclass(frozen=True)
class Target:
    text: str  # as the report states it
    measure: str  # what is measured, short, for the README's table
    bound: str
    verdict: Verdict


def targets(m: Measurements, waves: dict[str, Wave]) -> list[Target]:
    both = ("mix", "keep")
    return [
        Target(
            f"{HOUR}, mix on: ≥ 25× faster than sox",
            "sox ÷ tobrino",
            "≥ 25×",
            faster_than(m, "sox", 25),
        ),
        Target(
            f"{HOUR}, mix on: ≥ 18× faster than ffmpeg",
            "ffmpeg ÷ tobrino",
            "≥ 18×",
            faster_than(m, "ffmpeg", 18),
        ),
        Target(
            f"{HOUR}, mix on: ≤ 1.3× the time of `cat FILE > /dev/null`",
            "tobrino ÷ `cat FILE > /dev/null`",
            "≤ 1.3×",
            within_reading(m, 1.3),
        ),
        Target(
            f"{SIX_CHANNELS} (96 kHz 24-bit 6 ch, 10 min), mix on and off: ≤ 2× the time of `cat`",
            f"tobrino ÷ `cat` on {SIX_CHANNELS}, mix on, off",
            "≤ 2×",
            at_most_times(m, "tobrino", "cat", 2, SIX_CHANNELS, both),
        ),
        Target(
            f"{SIX_CHANNELS}, mix on and off: ≥ 6× faster than sox",
            f"sox ÷ tobrino on {SIX_CHANNELS}, mix on, off",
            "≥ 6×",
            faster_than(m, "sox", 6, "tobrino", SIX_CHANNELS, both),
        ),
        Target(
            f"{HOUR}, mix on: the standard output (--standard) ≥ 10× faster than sox",
            "sox ÷ `tobrino --standard`",
            "≥ 10×",
            faster_than(m, "sox", 10, "standard"),
        ),
        Target(
            f"{EIGHT_KHZ} (8000 Hz 16-bit mono, 1 h): ≤ 1.5× the time of `cat`",
            f"tobrino ÷ `cat` on {EIGHT_KHZ}",
            "≤ 1.5×",
            at_most_times(m, "tobrino", "cat", 1.5, EIGHT_KHZ),
        ),
        Target(
            f"{EIGHT_KHZ}, on one CPU: the standard output ≥ 3× faster than sox",
            f"sox ÷ `tobrino --standard` on {EIGHT_KHZ}, one CPU",
            "≥ 3×",
            faster_than(m, "sox-one", 3, "standard-one", EIGHT_KHZ),
        ),
        Target(
            "Peak memory ≤ 32 MiB, 1 h, 3 h and 12 h (RF64), mix on and off, default and"
            " --standard",
            "peak memory, 1 h, 3 h, 12 h, default and --standard (the highest)",
            "≤ 32 MiB",
            memory_within_limit(m, [HOUR, THREE_HOURS, TWELVE_HOURS], ("tobrino", "standard")),
        ),
        Target(
            f"{HOUR} through a pipe (`cat FILE | tobrino -`), mix on: ≤ 1.5× the time of the"
            " file given by name",
            "pipe ÷ tobrino",
            "≤ 1.5×",
            at_most_times(m, "pipe", "tobrino", 1.5),
        ),
        Target(
            f"{HOUR} through a pipe: peak memory ≤ 32 MiB",
            "the pipe's peak memory",
            "≤ 32 MiB",
            memory_within_limit(m, [HOUR], ("pipe",)),
        ),
        Target(
            "Windows program under Wine: (hour − one second) ≤ 1.3× the native command's",
            "the Windows program under Wine past its start-up ÷ the native command's",
            "≤ 1.3×",
            wine_past_start_up(m, 1.3),
        ),
        Target(
            f"{BATCH_OF_MINUTES} (a folder of 40 one-minute files), all CPUs, mix on and off:"
            " ≤ 1.2× the time of `ls *.wav | xargs -P$(nproc) -n1 tobrino`",
            f"one run on {BATCH_OF_MINUTES} ÷ a run for each file on every CPU, mix on, off",
            "≤ 1.2×",
            at_most_times(m, "batch", "xargs", 1.2, BATCH_OF_MINUTES, both),
        ),
        Target(
            f"{BATCH_OF_SECONDS} (1,000 one-second files), new AU files, mix on and off: one run"
            " ≤ 1.5× the time of `cat` of them",
            f"one run on {BATCH_OF_SECONDS} ÷ `cat` of them, mix on, off",
            "≤ 1.5×",
            at_most_times(m, "batch", "cat-all", 1.5, BATCH_OF_SECONDS, both),
        ),
        Target(
            f"Peak memory of a batch ≤ 32 MiB, {BATCH_OF_MINUTES} and {BATCH_OF_SECONDS}, mix on and off",
            "peak memory of a batch (the highest)",
            "≤ 32 MiB",
            memory_within_limit(m, [BATCH_OF_MINUTES, BATCH_OF_SECONDS], ("batch",)),
        ),
    ]

