"""The figures of a benchmark run, as bench/run.py leaves them in its folder
DIR and as the report reads them back: the inputs, the commands, every timed
run, the machine and its load, and the arithmetic on them (medians, ratios
paired by round, the AU file's size).

DIR holds
  NAME.wav      each input, made by tools/make_wav
  NAME/         each batch: a folder of copies of one file that make_wav made
  NAME.json     what make_wav says it made (container, channels, rate, bits,
                frames, data bytes, signal), and for a batch how many files
  inputs.tsv    input name, path of its description (NAME.json), from DIR
  commands.tsv  name, inputs, modes, CPUs, ratios ("-" for none), command line as
                written in bench/measuring.py
  times.tsv     round, input, mode, command, wall s, peak KiB, CPU s (user + system)
  meta.tsv      key, value: when and how the run was made, machine, CPUs, load,
                versions, skipped commands
  stat-before, stat-after   /proc/stat around the timed rounds
  core.csv      Google Benchmark's CSV of the core alone (when it ran)
  threads.tsv   run, "thread" or "function", perf's share, process id:command
                (and the function): where the time goes (when perf ran)
"""

from __future__ import annotations

import json
import os
import re
import statistics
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

# The inputs the targets speak of (names of the inputs of bench/measuring.py).
HOUR = "s44"
THREE_HOURS = "s44-3h"
TWELVE_HOURS = "rf64-12h"
ONE_SECOND = "s44-1s"
SIX_CHANNELS = "h96"
EIGHT_KHZ = "m8"
BATCH_OF_MINUTES = "b40"
BATCH_OF_SECONDS = "b1000"


# ---------------------------------------------------------------- inputs


@dataclass(frozen=True)
class Wave:
    channels: int
    rate: int
    bits: int
    frames: int  # of each file
    files: int = 1  # a batch: its folder holds this many such files

    def describe(self) -> str:
        format_ = f"{self.rate} Hz {self.bits}-bit {self.channels} ch"
        if self.files == 1:
            return format_
        return f"{self.files} files of {self.frames / self.rate:g} s, {format_}"

    def hours(self) -> float:
        return self.frames / self.rate / 3600


def read_description(text: str, what: str) -> Wave:
    """The format and frame count of an input from make_wav's description of
    the file it wrote (one JSON object)."""
    try:
        made = json.loads(text)
        wave = Wave(*(made[key] for key in ("channels", "rate", "bits", "frames")), made.get("files", 1))
    except (ValueError, TypeError, KeyError, AttributeError) as e:
        raise ValueError(f"{what}: not a description by make_wav ({e})") from None
    if not all(isinstance(v, int) and not isinstance(v, bool) for v in vars(wave).values()):
        raise ValueError(f"{what}: the channels, rate, bits, frames and files are not whole numbers")
    if wave.channels < 1 or wave.rate < 1 or wave.frames < 0 or wave.files < 1:
        raise ValueError(f"{what}: no channels, no rate, fewer than no frames or no file")
    return wave


def read_wave(path: str) -> Wave:
    with open(path, encoding="utf-8") as f:
        return read_description(f.read(), path)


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


def command_row(c: Command) -> str:
    """The line of commands.tsv that parse_commands reads back as `c`."""
    ratios = " ".join(f"{a}/{b}" for a, b in c.ratios) or "-"
    return "\t".join([c.name, " ".join(c.inputs), " ".join(c.modes), c.cpus, ratios, c.line]) + "\n"


@dataclass(frozen=True)
class Sample:
    seconds: float
    kib: int
    cpu: float  # user + system seconds


def times_row(round_: int, name: str, mode: str, command: str, sample: Sample) -> str:
    """A line of times.tsv, to the precision the report shows and a little more."""
    return (
        f"{round_}\t{name}\t{mode}\t{command}\t{sample.seconds:.4f}\t{sample.kib}\t{sample.cpu:.2f}\n"
    )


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



# ---------------------------------------------------------------- the run


@dataclass
class Bench:
    inputs: list[tuple[str, str]]  # name, path of its description, in the run's order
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

    def rows(self, batches: bool = False) -> list[tuple[str, str]]:
        """(input, mode) for every row that some command ran on: the single
        files' rows, or the batches'."""
        return [
            (name, mode)
            for name, _ in self.inputs
            for mode in MODES
            if (self.waves[name].files > 1) == batches
            and any(self.m.has(name, mode, c.name) for c in self.commands)
        ]

    def measured(self, batches: bool = False) -> list[Command]:
        rows = self.rows(batches)
        return [c for c in self.commands if any(self.m.has(n, md, c.name) for n, md in rows)]

    def ratio_columns(self, batches: bool = False) -> list[tuple[str, str]]:
        names = {c.name for c in self.measured(batches)}
        seen, columns = set(), []
        for c in self.commands:
            for a, b in c.ratios:
                if a in names and b in names and (a, b) not in seen:
                    seen.add((a, b))
                    columns.append((a, b))
        return columns


# ---------------------------------------------------------------- reading DIR


def read_text(path: str) -> str:
    try:
        with open(path, encoding="utf-8") as f:
            return f.read()
    except FileNotFoundError:
        return ""


def meta_row(key: str, value: str) -> str:
    """A line of meta.tsv; tabs and line ends inside the value become a blank."""
    return key + "\t" + re.sub(r"[\t\r\n]+", " ", value) + "\n"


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
            inputs.append((name, os.path.join(folder, path)))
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

