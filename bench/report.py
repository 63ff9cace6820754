#!/usr/bin/env python3
"""The report of bench/run.sh, in Markdown: medians, ratios, peak memory
against the limit, the Windows program's time past its start-up, the load of
the machine, and the targets met or not, with the figures behind them.

    bench/report.py DIR                 prints the report
    bench/report.py --record ROOT DIR   writes it to ROOT/bench/results.md and
                                        the headline table into ROOT/README.md
    bench/report.py --check ROOT        fails unless ROOT/README.md has the
                                        place for that table

DIR is run.sh's scratch folder; run.sh leaves there
  inputs.tsv    input name, path of its WAV file
  commands.tsv  name, inputs, modes, CPUs, ratios ("-" for none), command line as
                written in run.sh
  times.tsv     round, input, mode, command, wall s, peak KiB, CPU s (user + system)
  meta.tsv      key, value: when and how run.sh was run, machine, CPUs, load,
                versions, skipped commands
  stat-before, stat-after   /proc/stat around the timed rounds
  core.csv      Google Benchmark's CSV of the core alone (when it ran)
  threads.tsv   run, "thread" or "function", perf's share, process id:command
                (and the function): where the time goes (when perf ran)
"""

from __future__ import annotations

import csv
import os
import re
import statistics
import struct
import sys
from collections import defaultdict
from dataclasses import dataclass, field
from typing import Callable, Iterable, Optional

MIB = 1024 * 1024
OUTPUT_RATE = 8000
# The conversion's peak memory, whatever the input's length: it writes the
# output as it makes it, and holds a few windows of the input.
MEMORY_LIMIT = 32 * MIB

MODES = ("mix", "keep")  # ConvertToMono on, off
MODE_LABEL = {"mix": "on", "keep": "off"}
ANY_MODE = "any"  # a command that does not depend on au.ini runs once per input

# The inputs the targets speak of (names of run.sh's inputs).
HOUR = "s44"
THREE_HOURS = "s44-3h"
TWELVE_HOURS = "rf64-12h"
ONE_SECOND = "s44-1s"
SIX_CHANNELS = "h96"


# ---------------------------------------------------------------- inputs


@dataclass(frozen=True)
class Wave:
    channels: int
    rate: int
    bits: int
    frames: int

    def describe(self) -> str:
        return f"{self.rate} Hz {self.bits}-bit {self.channels} ch"

    def hours(self) -> float:
        return self.frames / self.rate / 3600


def parse_wave_header(data: bytes) -> Wave:
    """The format and frame count of a RIFF (or RF64, BW64) WAVE file from
    its first bytes (up to and including the data chunk's header)."""
    if len(data) < 12 or data[:4] not in (b"RIFF", b"RF64", b"BW64") or data[8:12] != b"WAVE":
        raise ValueError("not a RIFF WAVE file")
    at = 12
    layout = None
    long_size = None  # the data size of a ds64 chunk
    while at + 8 <= len(data):
        ident = data[at : at + 4]
        (size,) = struct.unpack_from("<I", data, at + 4)
        body = at + 8
        if ident == b"ds64" and size >= 16 and body + 16 <= len(data):
            (long_size,) = struct.unpack_from("<Q", data, body + 8)
        if ident == b"data" and size == 0xFFFFFFFF and long_size is not None:
            size = long_size
        if ident == b"fmt ":
            if size < 16 or body + 16 > len(data):
                raise ValueError("short fmt chunk")
            _, channels, rate, _, block, bits = struct.unpack_from("<HHIIHH", data, body)
            if channels < 1 or rate < 1 or block < 1:
                raise ValueError("fmt chunk without channels, rate or block size")
            layout = (channels, rate, bits, block)
        elif ident == b"data":
            if layout is None:
                raise ValueError("data chunk before the fmt chunk")
            channels, rate, bits, block = layout
            return Wave(channels, rate, bits, size // block)
        at = body + size + (size & 1)  # chunks are padded to an even length
    raise ValueError("no data chunk in the header")


def read_wave(path: str) -> Wave:
    with open(path, "rb") as f:
        return parse_wave_header(f.read(64 * 1024))


def kept_channels(wave: Wave, mode: str) -> int:
    """Channels of the AU file: the mix makes one of two or more."""
    return 1 if mode == "mix" and wave.channels >= 2 else wave.channels


def output_frames(frames: int, rate: int) -> int:
    """OutputFrames, in the converter's own double arithmetic (int() truncates
    toward zero as the C++ conversion does)."""
    return 1 - int((frames / rate) * -float(OUTPUT_RATE))


def output_bytes(wave: Wave, mode: str) -> int:
    """The AU file's samples: what the conversion once held whole."""
    return output_frames(wave.frames, wave.rate) * kept_channels(wave, mode)


# ---------------------------------------------------------------- commands and times


@dataclass(frozen=True)
class Command:
    name: str
    inputs: tuple[str, ...]
    modes: tuple[str, ...]
    cpus: str  # "pinned" or "all"
    ratios: tuple[tuple[str, str], ...]  # (a, b): the column "a ÷ b"
    line: str


def tsv_rows(text: str, what: str, fields: int) -> Iterable[tuple[int, list[str]]]:
    """The lines of a tab-separated file that are not blank, each split into
    exactly `fields` fields, with its line number."""
    for number, raw in enumerate(text.splitlines(), 1):
        if not raw.strip():
            continue
        parts = raw.split("\t")
        if len(parts) != fields:
            raise ValueError(f"{what} line {number}: {len(parts)} fields, not {fields}")
        yield number, parts


def parse_commands(text: str) -> list[Command]:
    commands = []
    for number, (name, inputs, modes, cpus, ratios, line) in tsv_rows(text, "commands.tsv", 6):
        pairs = []
        for ratio in [] if ratios == "-" else ratios.split():
            a, slash, b = ratio.partition("/")
            if not slash or not a or not b:
                raise ValueError(f"commands.tsv line {number}: ratio {ratio!r} is not A/B")
            pairs.append((a, b))
        commands.append(
            Command(name, tuple(inputs.split()), tuple(modes.split()), cpus, tuple(pairs), line)
        )
    return commands


@dataclass(frozen=True)
class Sample:
    seconds: float
    kib: int
    cpu: float  # user + system seconds


class Measurements:
    """Every timed run, by input, mode, command and round."""

    def __init__(self) -> None:
        self._runs: dict[tuple[str, str, str], dict[int, Sample]] = defaultdict(dict)

    @classmethod
    def parse(cls, text: str) -> "Measurements":
        m = cls()
        for _, (round_, name, mode, command, seconds, kib, cpu) in tsv_rows(text, "times.tsv", 7):
            m.add(int(round_), name, mode, command, Sample(float(seconds), int(kib), float(cpu)))
        return m

    def add(self, round_: int, name: str, mode: str, command: str, sample: Sample) -> None:
        self._runs[(name, mode, command)][round_] = sample

    def rounds(self, name: str, mode: str, command: str) -> dict[int, Sample]:
        """The runs of a command for one row; a command run once per input
        serves both modes."""
        found = self._runs.get((name, mode, command))
        if found is None:
            found = self._runs.get((name, ANY_MODE, command), {})
        return found

    def has(self, name: str, mode: str, command: str) -> bool:
        return bool(self.rounds(name, mode, command))

    def median(
        self, name: str, mode: str, command: str, what: Callable[[Sample], float] = lambda s: s.seconds
    ) -> Optional[float]:
        runs = self.rounds(name, mode, command)
        return statistics.median(what(s) for s in runs.values()) if runs else None

    def ratio(self, name: str, mode: str, a: str, b: str) -> Optional[float]:
        """The median over the rounds of a's time over b's in the same round:
        a drift of the machine between rounds meets both alike."""
        ra, rb = self.rounds(name, mode, a), self.rounds(name, mode, b)
        pairs = [ra[r].seconds / rb[r].seconds for r in ra if r in rb and rb[r].seconds > 0]
        return statistics.median(pairs) if pairs else None

    def all_samples(self) -> Iterable[Sample]:
        for runs in self._runs.values():
            yield from runs.values()


# ---------------------------------------------------------------- the machine's load


def parse_stat(text: str) -> dict[str, list[int]]:
    """The per-CPU lines of /proc/stat: cpuN -> the jiffies of each state."""
    cpus = {}
    for line in text.splitlines():
        parts = line.split()
        if parts and re.fullmatch(r"cpu\d+", parts[0]):
            cpus[parts[0][3:]] = [int(v) for v in parts[1:]]
    return cpus


@dataclass(frozen=True)
class CpuUse:
    busy: float  # 0..1 of the time between the two readings
    steal: float


def cpu_use(before: dict[str, list[int]], after: dict[str, list[int]]) -> dict[str, CpuUse]:
    """Each CPU's share of busy time between two readings. Busy is user, nice,
    system, irq and softirq; idle and iowait are not; steal (the host running
    other guests) is told apart. Guest time is already inside user."""
    use = {}
    for cpu, b in before.items():
        a = after.get(cpu)
        if a is None:
            continue
        d = [y - x for x, y in zip(b[:8], a[:8])]
        d += [0] * (8 - len(d))
        user, nice, system, idle, iowait, irq, softirq, steal = d
        total = sum(d)
        if total <= 0:
            continue
        use[cpu] = CpuUse((user + nice + system + irq + softirq) / total, steal / total)
    return use


# ---------------------------------------------------------------- formatting


def secs(v: Optional[float]) -> str:
    return "-" if v is None else f"{v:.3f}"


def times_x(v: Optional[float]) -> str:
    if v is None:
        return "-"
    return f"{v:.2f}×" if v < 10 else f"{v:.1f}×"


def mib(v: Optional[float]) -> str:
    return "-" if v is None else f"{v / MIB:.0f}"


def kib_to_bytes(v: Optional[float]) -> Optional[float]:
    return None if v is None else v * 1024


def table(header: list[str], rows: list[list[str]]) -> list[str]:
    lines = ["| " + " | ".join(header) + " |", "|" + "---|" * len(header)]
    lines += ["| " + " | ".join(row) + " |" for row in rows]
    return lines


# ---------------------------------------------------------------- the targets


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


def wine_past_start_up(m: Measurements, at_most: float) -> Verdict:
    wine, native = past_start_up(m, "wine", "mix"), past_start_up(m, "tobrino", "mix")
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
            f"{HOUR}, mix on: ≥ 15× faster than sox",
            "sox ÷ tobrino",
            "≥ 15×",
            faster_than(m, "sox", 15),
        ),
        Target(
            f"{HOUR}, mix on: ≥ 12× faster than ffmpeg",
            "ffmpeg ÷ tobrino",
            "≥ 12×",
            faster_than(m, "ffmpeg", 12),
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
            f"{HOUR}, mix on: the standard output (--standard) ≥ 8× faster than sox",
            "sox ÷ `tobrino --standard`",
            "≥ 8×",
            faster_than(m, "sox", 8, "standard"),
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
    ]


# ---------------------------------------------------------------- the report


@dataclass
class Bench:
    inputs: list[tuple[str, str]]  # name, path, in run.sh's order
    waves: dict[str, Wave]
    commands: list[Command]
    m: Measurements
    meta: dict[str, list[str]] = field(default_factory=dict)
    stat_before: str = ""
    stat_after: str = ""
    core_csv: str = ""
    threads_tsv: str = ""

    def value(self, key: str, default: str = "") -> str:
        return self.meta.get(key, [default])[0]

    def rows(self) -> list[tuple[str, str]]:
        """(input, mode) for every row that some command ran on."""
        return [
            (name, mode)
            for name, _ in self.inputs
            for mode in MODES
            if any(self.m.has(name, mode, c.name) for c in self.commands)
        ]

    def measured(self) -> list[Command]:
        return [c for c in self.commands if any(self.m.has(n, md, c.name) for n, md in self.rows())]

    def ratio_columns(self) -> list[tuple[str, str]]:
        names = {c.name for c in self.measured()}
        seen, columns = set(), []
        for c in self.commands:
            for a, b in c.ratios:
                if a in names and b in names and (a, b) not in seen:
                    seen.add((a, b))
                    columns.append((a, b))
        return columns


def stamp_lines(b: Bench) -> list[str]:
    """When and how run.sh was run, for a report that is kept."""
    when, command = b.value("date"), b.value("command")
    if not (when and command):
        return []
    commit = b.value("commit")
    return [
        f"Written by `{command}` on {when}" + (f", at commit {commit}" if commit else "") + "."
        " Run it again rather than edit these figures; docs/benchmark.md says what each one is."
    ]


def header_lines(b: Bench) -> list[str]:
    lines = [
        f"Machine: {b.value('model', '?')}, {b.value('cpus_online', '?')} CPUs online,"
        f" {b.value('memory', '?')} memory; {b.value('system', '')}.",
        f"Pinned commands run on CPUs {b.value('cpus', '?')} (taskset); not pinned, on the"
        f" {b.value('all_cpus', '?')} CPUs the benchmark may use.",
        f"Medians of {b.value('runs', '?')} rounds, every command once a round, round robin;"
        " wall time end to end, peak resident memory and user + system time from /usr/bin/time."
        " Ratios are the median of each round's own ratio.",
    ]
    versions = [v for v in b.meta.get("version", []) if v]
    if versions:
        lines.append("Versions: " + "; ".join(versions) + ".")
    for skipped in b.meta.get("skipped", []):
        lines.append(f"Skipped: {skipped}.")
    return lines


def load_lines(b: Bench) -> list[str]:
    lines = []
    start, end = b.value("load_start"), b.value("load_end")
    if start:
        lines.append(f"Load average {start} when the timing began, {end or '?'} when it ended.")
    if not (b.stat_before and b.stat_after and b.value("timed_seconds")):
        return lines
    use = cpu_use(parse_stat(b.stat_before), parse_stat(b.stat_after))
    wall = float(b.value("timed_seconds"))
    if not use or wall <= 0:
        return lines
    busy = sum(u.busy for u in use.values())
    steal = sum(u.steal for u in use.values())
    ours = sum(s.cpu for s in b.m.all_samples()) / wall
    pinned = [c for c in b.value("cpus").split(",") if c in use]
    pinned_text = ", ".join(f"CPU {c} {use[c].busy:.0%}" for c in pinned)
    lines.append(
        f"Over the {wall:.0f} s of timed rounds the machine's {len(use)} CPUs were {busy:.1f} CPUs busy"
        f" on average, {ours:.1f} of them the measured commands (their user + system time):"
        f" other work took about {max(busy - ours, 0):.1f} CPUs"
        + (f"; busy share of the pinned CPUs: {pinned_text}" if pinned_text else "")
        + (f"; steal {steal:.1f} CPUs" if steal >= 0.05 else "")
        + "."
    )
    return lines


def headline_lines(b: Bench) -> list[str]:
    m = b.m
    if not m.has(HOUR, "mix", "tobrino"):
        return []
    parts = [f"tobrino {secs(m.median(HOUR, 'mix', 'tobrino'))} s"]
    for a, c in b.ratio_columns():
        r = m.ratio(HOUR, "mix", a, c)
        if r is not None:
            parts.append(f"{a} ÷ {c} {times_x(r)}")
    return [f"**Headline, {HOUR} ({b.waves[HOUR].describe()}), mix on:** " + ", ".join(parts) + "."]


def time_table(b: Bench) -> list[str]:
    commands, ratios = b.measured(), b.ratio_columns()
    header = ["input", "mix", "out ch"] + [f"{c.name} s" for c in commands]
    header += [f"{a} ÷ {c}" for a, c in ratios]
    rows = []
    for name, mode in b.rows():
        wave = b.waves[name]
        row = [f"{name} ({wave.describe()})", MODE_LABEL[mode], str(kept_channels(wave, mode))]
        row += [secs(b.m.median(name, mode, c.name)) for c in commands]
        row += [times_x(b.m.ratio(name, mode, a, c)) for a, c in ratios]
        rows.append(row)
    return table(header, rows)


def memory_table(b: Bench) -> list[str]:
    commands = b.measured()
    header = ["input", "mix", "AU samples MiB"] + [f"{c.name} MiB" for c in commands]
    header.append("tobrino within 32 MiB")
    rows = []
    for name, mode in b.rows():
        wave = b.waves[name]
        row = [name, MODE_LABEL[mode], mib(output_bytes(wave, mode))]
        row += [mib(kib_to_bytes(b.m.median(name, mode, c.name, lambda s: s.kib))) for c in commands]
        peak = kib_to_bytes(b.m.median(name, mode, "tobrino", lambda s: s.kib))
        row.append("-" if peak is None else ("yes" if peak <= MEMORY_LIMIT else "no"))
        rows.append(row)
    return table(header, rows)


def spread_table(b: Bench, name: str, mode: str) -> list[str]:
    rows = []
    for c in b.measured():
        runs = b.m.rounds(name, mode, c.name)
        if not runs:
            continue
        seconds = sorted(s.seconds for s in runs.values())
        rows.append(
            [
                c.name,
                str(len(seconds)),
                secs(seconds[0]),
                secs(statistics.median(seconds)),
                secs(seconds[-1]),
                secs(b.m.median(name, mode, c.name, lambda s: s.cpu)),
            ]
        )
    if not rows:
        return []
    return [
        f"Spread on {name}, mix {MODE_LABEL[mode]} (CPU s: user + system, median; above the wall"
        " time where the command works on more than one CPU):",
        "",
    ] + table(["command", "runs", "min s", "median s", "max s", "CPU s"], rows)


def start_up_table(b: Bench) -> list[str]:
    rows = []
    for mode in MODES:
        wine, native = past_start_up(b.m, "wine", mode), past_start_up(b.m, "tobrino", mode)
        if wine is None or native is None:
            continue
        r = wine.difference / native.difference if native.difference > 0 else None
        rows.append(
            [
                MODE_LABEL[mode],
                secs(wine.hour),
                secs(wine.second),
                secs(wine.difference),
                secs(native.hour),
                secs(native.second),
                secs(native.difference),
                times_x(r),
            ]
        )
    if not rows:
        return []
    header = ["mix", "Wine hour s", "Wine 1 s", "Wine difference s"]
    header += ["native hour s", "native 1 s", "native difference s", "Wine ÷ native"]
    return [
        f"The Windows program past its start-up: medians on {HOUR} (1 hour) and {ONE_SECOND}"
        " (1 second of the same format), and their difference:",
        "",
    ] + table(header, rows)


def all_cpus_lines(b: Bench) -> list[str]:
    r = b.m.ratio(HOUR, "mix", "tobrino", "tobrino-all")
    if r is None:
        return []
    return [
        f"With all {b.value('all_cpus', '?')} CPUs (not pinned) tobrino took"
        f" {secs(b.m.median(HOUR, 'mix', 'tobrino-all'))} s on {HOUR} with the mix on:"
        f" a speed-up of {times_x(r)} over 2 pinned CPUs (tobrino ÷ tobrino-all; below 1× it"
        " was slower)."
    ]


def target_lines(b: Bench) -> list[str]:
    lines = ["Targets:", ""]
    for target in targets(b.m, b.waves):
        verdict = target.verdict
        lines.append(f"- {target.text}: **{verdict.state}** ({verdict.figures})")
    same = b.value("same_bytes")
    if same:
        lines.append(f"- The Windows program wrote the same bytes as the native command on every input: {same}.")
    return lines


CORE_NAMES = {"BM_CompanderTable": "compander, tables", "BM_CompanderFormula": "compander, formula"}


def core_name(raw: str) -> str:
    found = re.fullmatch(
        r"BM_(ChannelLoop/\w+|StandardPass)/rate:(\d+)/ch:(\d+)/bits:(\d+)/s:(\d+)/mix:(\d)", raw
    )
    if found:
        kind, rate, ch, bits, seconds, mix = found.groups()
        what = "standard pass" if kind == "StandardPass" else f"channel loop, {kind.split('/')[1]}"
        return f"{what}, {rate} Hz {bits}-bit {ch} ch{' mixed' if mix == '1' else ''}, {seconds} s"
    found = re.fullmatch(r"BM_DotKernel/(\w+)/taps:(\d+)", raw)
    if found:
        kernel, taps = found.groups()
        return f"filter sums, {kernel} kernel, {taps} taps"
    return CORE_NAMES.get(raw, raw)


def core_table(text: str) -> list[str]:
    # Google Benchmark's CSV may follow lines of its own context.
    start = text.find("name,")
    if start < 0:
        return []
    rows = []
    for row in csv.DictReader(text[start:].splitlines()):
        raw = row.get("name", "")
        if not raw.endswith("_median"):
            continue
        items = row.get("items_per_second") or ""
        outputs = row.get("outputs/s") or ""
        rows.append(
            [
                core_name(raw[: -len("_median")]),
                f"{float(row['real_time']):.3f} {row['time_unit']}",
                f"{float(items) / 1e6:.0f} M/s" if items else "-",
                f"{float(outputs) / 1e6:.0f} M/s" if outputs else "-",
            ]
        )
    if not rows:
        return []
    return [
        "Core alone (Google Benchmark, one CPU, medians of 5): input frames per second of the"
        " channel loop, values per second of the compander.",
        "",
    ] + table(["benchmark", "time per pass", "items per second", "outputs per second"], rows)


PROFILED = {
    "tobrino": "the command",
    "standard": "`--standard`",
    "pipe": "the pipe (`cat` and the command)",
}


def threads_table(text: str) -> list[str]:
    """perf's shares of each profiled run: by thread (process id), then the
    functions most sampled."""
    threads: dict[str, list[str]] = defaultdict(list)
    functions: dict[str, list[str]] = defaultdict(list)
    for line in text.splitlines():
        fields = line.split("\t")
        if len(fields) != 4:
            continue
        run, kind, share, who = fields
        _, _, rest = who.partition(":")
        # The program's names without its namespace; a C++ operator's "|"
        # kept inside the table.
        rest = rest.replace("tobrino::(anonymous namespace)::", "").replace("tobrino::", "")
        rest = rest.replace("|", "\\|")
        entry = f"{rest} {share}" if kind == "thread" else f"{share} {rest}"
        (threads if kind == "thread" else functions)[run].append(entry)
    rows = [
        [PROFILED.get(run, run), ", ".join(threads[run]), "; ".join(functions[run])]
        for run in threads
    ]
    if not rows:
        return []
    return [
        "Where the time goes: perf's samples of the hour with the mix on, on the pinned CPUs;"
        " each thread by its own share; a function by its thread, [k] in the kernel, [.] in the"
        " program (its names without the namespace tobrino):",
        "",
    ] + table(["run", "threads", "the most sampled functions (thread, kind, name)"], rows)


def render(b: Bench) -> str:
    blocks = [
        ["# Benchmark results"],
        stamp_lines(b),
        header_lines(b),
        load_lines(b),
        headline_lines(b),
        ["Time, medians in seconds; ratios A ÷ B above 1 mean B is faster:", ""] + time_table(b),
        ["Peak resident memory, medians; the limit is 32 MiB whatever the length:", ""]
        + memory_table(b),
        spread_table(b, HOUR, "mix"),
        start_up_table(b),
        all_cpus_lines(b),
        target_lines(b),
        threads_table(b.threads_tsv),
        core_table(b.core_csv),
    ]
    return "\n\n".join("\n".join(block) for block in blocks if block) + "\n"


# ---------------------------------------------------------------- the README's figures

README_BEGIN = "<!-- bench:begin: written by bench/run.sh from here -->"
README_END = "<!-- bench:end -->"


def headline_block(b: Bench) -> list[str]:
    """The README's short table: the targets on the hour input, and where the
    whole report is."""
    when = b.value("date", "?")
    command = b.value("command", "bench/run.sh")
    what = f"{HOUR}, {b.waves[HOUR].hours():g} h of {b.waves[HOUR].describe()}" if HOUR in b.waves else HOUR
    lines = [
        f"Measured on {when} by `{command}` on {b.value('model', '?')}"
        f" ({b.value('cpus_online', '?')} CPUs, {b.value('system', '?')}), on {what}:"
        f" the commands pinned to CPUs {b.value('cpus', '?')} but where said,"
        f" medians of {b.value('runs', '?')} rounds taken round robin.",
        "",
    ]
    rows = []
    if b.m.has(HOUR, "mix", "tobrino"):
        measure, measured = "tobrino's time", f"{secs(b.m.median(HOUR, 'mix', 'tobrino'))} s"
        all_cpus = b.m.median(HOUR, "mix", "tobrino-all")
        if all_cpus is not None:
            measure += f" (not pinned, on all {b.value('all_cpus', '?')} CPUs)"
            measured += f" ({secs(all_cpus)} s)"
        rows.append([measure, "-", measured, "-"])
    for target in targets(b.m, b.waves):
        rows.append([target.measure, target.bound, target.verdict.value, target.verdict.state])
    lines += table(["measure (mix on unless said)", "target", "measured", "verdict"], rows)
    lines += ["", "Every figure, with the machine's load while it ran: [bench/results.md](bench/results.md)."]
    return lines


def replace_block(text: str, block: list[str]) -> str:
    """text with the lines between its two markers replaced by block. The
    markers must stand once each, on lines of their own, in order."""
    lines = text.split("\n")
    begins = [i for i, line in enumerate(lines) if line.strip() == README_BEGIN]
    ends = [i for i, line in enumerate(lines) if line.strip() == README_END]
    if len(begins) != 1 or len(ends) != 1 or begins[0] > ends[0]:
        raise ValueError(
            f"the figures' markers are missing, doubled or out of order: the lines {README_BEGIN!r}"
            f" and {README_END!r} must each stand once, in that order"
        )
    return "\n".join(lines[: begins[0] + 1] + block + lines[ends[0] :])


def write_whole(path: str, text: str) -> None:
    """Writes path through a temporary file beside it, so that a failure
    leaves the old file whole."""
    temporary = f"{path}.{os.getpid()}.tmp"
    try:
        with open(temporary, "w", encoding="utf-8") as f:
            f.write(text)
        os.replace(temporary, path)
    finally:
        if os.path.exists(temporary):
            os.remove(temporary)


def check_readme(root: str) -> None:
    with open(os.path.join(root, "README.md"), encoding="utf-8") as f:
        replace_block(f.read(), [])


def record(root: str, b: Bench) -> None:
    """Writes the report to ROOT/bench/results.md and the headline into
    ROOT/README.md; checks the README before writing either."""
    readme_path = os.path.join(root, "README.md")
    with open(readme_path, encoding="utf-8") as f:
        readme = replace_block(f.read(), headline_block(b))
    write_whole(os.path.join(root, "bench", "results.md"), render(b))
    write_whole(readme_path, readme)


# ---------------------------------------------------------------- reading DIR


def read_text(path: str) -> str:
    try:
        with open(path, encoding="utf-8") as f:
            return f.read()
    except FileNotFoundError:
        return ""


def parse_meta(text: str) -> dict[str, list[str]]:
    meta: dict[str, list[str]] = defaultdict(list)
    for line in text.splitlines():
        key, tab, value = line.partition("\t")
        if tab:
            meta[key].append(value)
    return meta


def load(folder: str) -> Bench:
    inputs = []
    for line in read_text(os.path.join(folder, "inputs.tsv")).splitlines():
        name, tab, path = line.partition("\t")
        if tab:
            inputs.append((name, path))
    return Bench(
        inputs=inputs,
        waves={name: read_wave(path) for name, path in inputs},
        commands=parse_commands(read_text(os.path.join(folder, "commands.tsv"))),
        m=Measurements.parse(read_text(os.path.join(folder, "times.tsv"))),
        meta=parse_meta(read_text(os.path.join(folder, "meta.tsv"))),
        stat_before=read_text(os.path.join(folder, "stat-before")),
        stat_after=read_text(os.path.join(folder, "stat-after")),
        core_csv=read_text(os.path.join(folder, "core.csv")),
        threads_tsv=read_text(os.path.join(folder, "threads.tsv")),
    )


def main(argv: list[str]) -> int:
    if len(argv) == 2:
        sys.stdout.write(render(load(argv[1])))
        return 0
    if len(argv) == 4 and argv[1] == "--record":
        try:
            record(argv[2], load(argv[3]))
        except (OSError, ValueError) as e:
            print(f"report.py: nothing recorded: {e}", file=sys.stderr)
            return 1
        return 0
    if len(argv) == 3 and argv[1] == "--check":
        try:
            check_readme(argv[2])
        except (OSError, ValueError) as e:
            print(f"report.py: README.md cannot take the figures: {e}", file=sys.stderr)
            return 1
        return 0
    print("usage: report.py DIR | report.py --record ROOT DIR | report.py --check ROOT", file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
