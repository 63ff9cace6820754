"""The benchmark's measuring: its inputs, made by tools/make_wav, and its
commands, a line each; the jobs of a round; one timed run of a command; the
rounds, round robin, so that a drift of the machine meets every command
alike; the Windows program's bytes against the native command's; and where
the time goes, from perf's samples. What it measures goes into the run's
folder as figures.py reads it back.
"""

from __future__ import annotations

import filecmp
import glob
import hashlib
import json
import os
import re
import shlex
import shutil
import subprocess
import sys
import time
from dataclasses import dataclass
from typing import Callable, Optional, Sequence

from figures import (
    HOUR,
    Command,
    Sample,
    command_row,
    meta_row,
    read_description,
    read_text,
    times_row,
)

# The inputs: name, make_wav's arguments. h96 is the six-channel input that is
# much to read and little to write; s44-3h and rf64-12h (an RF64 file whose
# samples are a hole in the file system: made in no time, taking no room) are
# there for the memory of long inputs, s44-1s for the time a command takes to
# start and end.
INPUTS = [
    ("s44", "--rate 44100 --bits 16 --channels 2 --seconds 3600 --signal melody"),
    ("m48", "--rate 48000 --bits 16 --channels 1 --seconds 3600 --signal melody"),
    ("e11", "--rate 11025 --bits 8 --channels 2 --seconds 600 --signal melody"),
    ("h96", "--rate 96000 --bits 24 --channels 6 --seconds 600 --signal melody"),
    ("s44-3h", "--rate 44100 --bits 16 --channels 2 --seconds 10800 --signal melody"),
    ("rf64-12h", "--rate 44100 --bits 16 --channels 2 --seconds 43200 --rf64 --sparse"),
    ("s44-1s", "--rate 44100 --bits 16 --channels 2 --seconds 1 --signal melody"),
    ("m8", "--rate 8000 --bits 16 --channels 1 --seconds 3600 --signal melody"),
]

# The batches, each a folder of copies of one file that make_wav makes: name,
# how many files, make_wav's arguments. b40 is a folder of one-minute files
# for all the CPUs; b1000 a thousand files of one second, where each file's
# own cost shows.
BATCHES = [
    ("b40", 40, "--rate 44100 --bits 16 --channels 2 --seconds 60 --signal melody"),
    ("b1000", 1000, "--rate 44100 --bits 16 --channels 2 --seconds 1 --signal melody"),
]


def command(name: str, inputs: str, modes: str, cpus: str, line: str, ratios: str = "") -> Command:
    """A line of the table below: the inputs it runs on; its modes, "mix keep"
    (once with au.ini's ConvertToMono on and once off) or "any" (once per
    input, its figures serving both); its CPUs, "pinned" to the chosen ones or
    "all", or "one", the first of them alone; its command line, split as the
    shell splits it, each word then filled in with {bin} (the folder of the
    native command whose au.ini has the mode), {exe} (the Windows program
    that has it), {wav} (the input), {winwav} (its path as Windows sees it),
    {out} (the output channels), {tmp} (a folder for the peers' output),
    {new} (a file of the job's own in {tmp}, removed before each run, so
    that the command writes a new file, not one over the last) and {folder}
    (a batch's folder); and the ratios the report shows with it, "A/B" each,
    the median of the rounds' own ratio."""
    pairs = tuple((a, b) for a, _, b in (r.partition("/") for r in ratios.split()))
    return Command(name, tuple(inputs.split()), tuple(modes.split()), cpus, pairs, line)


# The commands, one a line; a new command or variant is one more line. The
# command writes a new AU file; `replace` writes over the one it wrote the
# round before, as a second conversion of the same file does (the new file
# takes the old one's name by a rename, which the file system flushes first,
# so that a crash leaves the old file or the new one whole).
COMMANDS = [
    command(
        "tobrino", "s44 m48 e11 h96 s44-3h rf64-12h s44-1s m8", "mix keep", "pinned",
        "{bin}/tobrino -o {new} {wav}",
    ),
    command(
        "sox", "s44 m48 e11 h96", "mix keep", "pinned",
        "sox {wav} -r 8000 -c {out} -e u-law {tmp}/sox.au", "sox/tobrino",
    ),
    command(
        "ffmpeg", "s44 m48 e11 h96", "mix keep", "pinned",
        "ffmpeg -nostdin -v error -y -i {wav} -ar 8000 -ac {out} -c:a pcm_mulaw {tmp}/ffmpeg.au",
        "ffmpeg/tobrino",
    ),
    command("cat", "s44 m48 e11 h96 s44-3h rf64-12h m8", "any", "pinned", "cat {wav}", "tobrino/cat"),
    command("replace", "s44 s44-1s m8", "mix keep", "pinned", "{bin}/tobrino {wav}", "replace/tobrino"),
    command(
        "pipe", "s44", "mix keep", "pinned",
        """sh -c 'cat "$1" | "$2" -o "$3" -' pipe {wav} {bin}/tobrino {new}""", "pipe/tobrino",
    ),
    command(
        "tobrino-all", "s44 m48 e11 h96", "mix keep", "all", "{bin}/tobrino -o {new} {wav}",
        "tobrino/tobrino-all",
    ),
    command(
        "standard", "s44 m48 e11 s44-3h rf64-12h", "mix keep", "pinned",
        "{bin}/tobrino --standard -o {new} {wav}", "sox/standard ffmpeg/standard standard/tobrino",
    ),
    command("sox-one", "m8", "any", "one", "sox {wav} -r 8000 -c {out} -e u-law {tmp}/sox.au"),
    command(
        "standard-one", "m8", "any", "one", "{bin}/tobrino --standard -o {new} {wav}",
        "sox-one/standard-one",
    ),
    command("wine", "s44 m48 e11 s44-1s", "mix keep", "pinned", "wine {exe} {winwav}", "wine/replace"),
    # The batches on all CPUs: the folder converted by one run, against a run
    # of the command for each file on every CPU, and against reading them.
    command("batch", "b40 b1000", "mix keep", "all", "{bin}/tobrino {folder}"),
    command(
        "xargs", "b40", "mix keep", "all",
        """sh -c 'cd "$1" && ls *.wav | xargs -P"$(nproc)" -n1 "$2"' xargs {folder} {bin}/tobrino""",
        "batch/xargs",
    ),
    command("cat-all", "b1000", "any", "all", """sh -c 'cat "$1"/*.wav > /dev/null' cat-all {folder}""", "batch/cat-all"),
    command("batch-replace", "b1000", "mix keep", "all", "{bin}/tobrino {folder}", "batch-replace/batch"),
]  # fmt: skip

# The commands whose AU files are new at each run: the batch's folder loses
# them before each run, untimed. The others find them there (batch-replace
# replaces the AU files that xargs and batch wrote).
NEW_OUTPUTS = {"batch", "xargs"}


class Failed(Exception):
    """A step of the run that could not be done; the message says which."""


# ---------------------------------------------------------------- the inputs


def make_inputs(
    make_wav: str,
    scratch: str,
    inputs: list[tuple[str, str]],
    say: Callable[[str], None],
    batches: Sequence[tuple[str, int, str]] = (),
) -> None:
    """Makes each input that is missing or was made otherwise (another
    make_wav, other arguments), with make_wav's description beside it, and
    each batch's folder of copies of one file; lists them in inputs.tsv. A
    stamp beside each records how it was made; it is written only once the
    file and its description are whole."""
    with open(make_wav, "rb") as f:
        generator = hashlib.sha256(f.read()).hexdigest()
    rows = []
    for name, count, args in batches:
        folder, description, stamp_path = (os.path.join(scratch, name + suffix) for suffix in ("", ".json", ".stamp"))
        stamp = f"{generator} {args} x{count}\n"
        if not (os.path.isdir(folder) and os.path.exists(description) and read_text(stamp_path) == stamp):
            say(f"== making {name}/, {count} files ({args})")
            for old in (stamp_path, description):
                if os.path.exists(old):
                    os.remove(old)
            shutil.rmtree(folder, ignore_errors=True)
            os.makedirs(folder)
            first = os.path.join(folder, f"{name}-1.wav")
            made = subprocess.run([make_wav, *args.split(), first], stdout=subprocess.PIPE, text=True)
            if made.returncode != 0:
                raise Failed(f"make_wav could not make {first} (status {made.returncode})")
            read_description(made.stdout, f"make_wav's description of {first}")
            for i in range(2, count + 1):
                shutil.copyfile(first, os.path.join(folder, f"{name}-{i}.wav"))
            described = json.loads(made.stdout)
            described["files"] = count
            write_text(description, json.dumps(described) + "\n")
            write_text(stamp_path, stamp)
        rows.append(f"{name}\t{name}.json\n")
    for name, args in inputs:
        wav, description, stamp_path = (os.path.join(scratch, name + suffix) for suffix in (".wav", ".json", ".stamp"))
        stamp = f"{generator} {args}\n"
        if not (os.path.exists(wav) and os.path.exists(description) and read_text(stamp_path) == stamp):
            say(f"== making {name}.wav ({args})")
            if os.path.exists(stamp_path):
                os.remove(stamp_path)
            made = subprocess.run([make_wav, *args.split(), wav], stdout=subprocess.PIPE, text=True)
            if made.returncode != 0:
                raise Failed(f"make_wav could not make {wav} (status {made.returncode})")
            read_description(made.stdout, f"make_wav's description of {wav}")
            write_text(description, made.stdout)
            write_text(stamp_path, stamp)
        rows.append(f"{name}\t{name}.json\n")
    write_text(os.path.join(scratch, "inputs.tsv"), "".join(rows))


def write_text(path: str, text: str) -> None:
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)


def append_text(path: str, text: str) -> None:
    with open(path, "a", encoding="utf-8") as f:
        f.write(text)


# ---------------------------------------------------------------- the jobs


@dataclass(frozen=True)
class Job:
    input: str
    mode: str  # "mix", "keep", or "any" for a command that serves both
    command: str
    pinned: bool
    argv: tuple[str, ...]
    one_cpu: bool = False  # pinned to the first of the CPUs alone
    fresh: tuple[str, ...] = ()  # files removed before each run
    new_outputs_in: str = ""  # a batch's folder whose AU files go before each run


@dataclass(frozen=True)
class Places:
    """Where a run's files are: what the command lines are filled in with."""

    scratch: str  # the inputs, bin-MODE/ and win-MODE/ (the copies with their au.ini)
    tmp: str  # the peers' output
    winwav: Callable[[str], str]  # a file's path as Windows sees it, "" without Wine


def runnable(commands: list[Command], have_wine: bool, found: Callable[[str], bool]) -> tuple[list[Command], list[str]]:
    """The commands that can run here, and for each that cannot, why."""
    kept, skipped = [], []
    for c in commands:
        program = shlex.split(c.line)[0]
        if "{exe}" in c.line:
            if have_wine:
                kept.append(c)
        elif program.startswith("{") or found(program):
            kept.append(c)
        else:
            skipped.append(f"{c.name} (no {program})")
    return kept, skipped


def jobs(commands: list[Command], inputs: list[str], channels: dict[str, int], places: Places) -> list[Job]:
    """The jobs of one round, in order: input by input, the mix on then off,
    the commands in the table's order."""
    found = []
    for name in inputs:
        wav = os.path.join(places.scratch, f"{name}.wav")
        folder = os.path.join(places.scratch, name)
        winwav = places.winwav(wav)
        for mode in ("mix", "keep"):
            out = 1 if mode == "mix" and channels[name] >= 2 else channels[name]
            fields = {
                "bin": os.path.join(places.scratch, f"bin-{mode}"),
                "exe": os.path.join(places.scratch, f"win-{mode}", "tobrino.exe"),
                "wav": wav,
                "winwav": winwav,
                "out": str(out),
                "tmp": places.tmp,
                "folder": folder,
            }
            for c in commands:
                if name not in c.inputs:
                    continue
                if c.modes == ("any",):
                    if mode != "mix":
                        continue
                    row_mode = "any"
                elif mode in c.modes:
                    row_mode = mode
                else:
                    continue
                fields["new"] = os.path.join(places.tmp, f"{c.name}-{name}-{row_mode}.au")
                argv = tuple(word.format(**fields) for word in shlex.split(c.line))
                fresh = (fields["new"],) if "{new}" in c.line else ()
                outputs_in = folder if c.name in NEW_OUTPUTS else ""
                found.append(
                    Job(name, row_mode, c.name, c.cpus != "all", argv, c.cpus == "one", fresh, outputs_in)
                )
    return found


def remove_outputs(folder: str) -> None:
    """The AU files of a batch's folder, gone before a run that makes them new."""
    for au in glob.glob(os.path.join(glob.escape(folder), "*.au")):
        os.remove(au)


def write_commands(scratch: str, commands: list[Command]) -> None:
    write_text(os.path.join(scratch, "commands.tsv"), "".join(command_row(c) for c in commands))


# ---------------------------------------------------------------- timing


def measure(argv: tuple[str, ...], pinning: list[str], tmp: str, tries: int = 1) -> Sample:
    """One run of a command line: wall time end to end, peak resident memory
    and user + system time from /usr/bin/time. A failure is Failed (after
    `tries` runs that all failed)."""
    usage, errors = os.path.join(tmp, "usage"), os.path.join(tmp, "stderr")
    for attempt in range(1, tries + 1):
        with open(errors, "wb") as err:
            started = time.perf_counter()
            status = subprocess.run(
                ["/usr/bin/time", "-f", "%M %U %S", "-o", usage, *pinning, *argv],
                stdout=subprocess.DEVNULL,
                stderr=err,
            ).returncode
            seconds = time.perf_counter() - started
        if status == 0:
            break
        if attempt == tries:
            raise Failed(
                f"failed with status {status}: {shlex.join(argv)}\n{read_text(errors)}{read_text(usage)}"
            )
        print(f"bench: status {status}, once more: {shlex.join(argv)}", file=sys.stderr)
    # GNU time puts a line of its own before the figures when the status is not 0.
    kib, user, system = read_text(usage).splitlines()[-1].split()
    return Sample(seconds, int(kib), float(user) + float(system))


@dataclass
class Rounds:
    """Runs the jobs, every one once a round."""

    jobs: list[Job]
    cpus: str
    places: Places

    def run(self, job: Job) -> Sample:
        for path in job.fresh:
            if os.path.exists(path):
                os.remove(path)
        if job.new_outputs_in:
            remove_outputs(job.new_outputs_in)
        cpus = self.cpus.split(",")[0] if job.one_cpu else self.cpus
        pinning = ["taskset", "-c", cpus] if job.pinned else []
        # Wine may fail to start under load: it has a second try.
        return measure(job.argv, pinning, self.places.tmp, tries=2 if job.command == "wine" else 1)

    def warm_up(self) -> None:
        for job in self.jobs:
            self.run(job)

    def timed(self, round_: int, times_path: str) -> None:
        for job in self.jobs:
            sample = self.run(job)
            append_text(times_path, times_row(round_, job.input, job.mode, job.command, sample))

    def same_bytes(self) -> bool:
        """Whether the Windows program writes the very bytes of the native
        command, on every input it runs on (each writes the AU file beside
        the input)."""
        same = True
        reference = os.path.join(self.places.tmp, "native.au")
        for job in self.jobs:
            if job.command != "wine":
                continue
            wav = os.path.join(self.places.scratch, f"{job.input}.wav")
            au = os.path.join(self.places.scratch, f"{job.input}.au")
            native = os.path.join(self.places.scratch, f"bin-{job.mode}", "tobrino")
            self.run(Job(job.input, job.mode, "tobrino", True, (native, wav)))
            shutil.copyfile(au, reference)
            self.run(job)
            same = same and filecmp.cmp(au, reference, shallow=False)
        return same


def channels_of(scratch: str, inputs: list[str]) -> dict[str, int]:
    """Each input's channels, as make_wav described the file it made."""
    return {
        name: read_description(read_text(os.path.join(scratch, f"{name}.json")), f"{name}.json").channels
        for name in inputs
    }


# ---------------------------------------------------------------- where the time goes

# perf's samples with the mix on, on the pinned CPUs: the command, its
# standard output and the pipe on the hour, and the command on an hour of
# 8000 Hz mono (the runs named by the command, and by the input where it is
# not the hour).
PROFILED = [("tobrino", HOUR), ("standard", HOUR), ("pipe", HOUR), ("tobrino", "m8")]
FUNCTIONS_SHOWN = 8


def perf_rows(run: str, kind: str, report: str, limit: Optional[int] = None) -> list[str]:
    """threads.tsv's lines from `perf report --stdio`: each line whose first
    field is a share ("37.31%"), with its process id:command, and for
    `kind` "function" the rest of the line (the kind of code and the name)."""
    rows = []
    for line in report.splitlines():
        fields = line.split()
        if len(fields) < 2 or not fields[0].endswith("%"):
            continue
        if limit is not None and len(rows) == limit:
            break
        share, who = fields[0], fields[1]
        if kind == "thread":
            rows.append(f"{run}\tthread\t{share}\t{who}\n")
        else:
            rest = re.sub(r"^\s*\S+\s+\S+\s+", "", line, count=1)
            rows.append(f"{run}\tfunction\t{share}\t{who} {rest}\n")
    return rows


def perf_records(tmp: str) -> bool:
    """Whether perf is installed and may record here."""
    if shutil.which("perf") is None:
        return False
    data = os.path.join(tmp, "perf.data")
    quiet = {"stdout": subprocess.DEVNULL, "stderr": subprocess.DEVNULL}
    return subprocess.run(["perf", "record", "-q", "-o", data, "--", "true"], **quiet).returncode == 0


def profile(run: str, argv: tuple[str, ...], cpus: str, tmp: str) -> list[str]:
    """Where the time of one run of `argv` goes, by thread and by function;
    nothing when perf cannot record it."""
    data = os.path.join(tmp, "perf.data")
    quiet = {"stdout": subprocess.DEVNULL, "stderr": subprocess.DEVNULL}
    if subprocess.run(["perf", "record", "-q", "-o", data, "--", "taskset", "-c", cpus, *argv], **quiet).returncode:
        return []

    def report(sort: str) -> str:
        return subprocess.run(
            ["perf", "report", "-i", data, "--sort", sort, "--stdio"],
            stdout=subprocess.PIPE,
            stderr=subprocess.DEVNULL,
            text=True,
            errors="replace",
        ).stdout

    return perf_rows(run, "thread", report("pid")) + perf_rows(
        run, "function", report("pid,sym"), FUNCTIONS_SHOWN
    )


def where_the_time_goes(all_jobs: list[Job], cpus: str, tmp: str, threads_path: str) -> None:
    """perf's samples of the profiled commands on the hour with the mix on."""
    rows = []
    for name, wav in PROFILED:
        for job in all_jobs:
            if job.input == wav and job.mode == "mix" and job.command == name:
                for path in job.fresh:
                    if os.path.exists(path):
                        os.remove(path)
                rows += profile(name if wav == HOUR else f"{name} {wav}", job.argv, cpus, tmp)
    write_text(threads_path, "".join(rows))
    for leftover in ("perf.data", "perf.data.old"):
        if os.path.exists(os.path.join(tmp, leftover)):
            os.remove(os.path.join(tmp, leftover))


def add_meta(scratch: str, key: str, value: str) -> None:
    append_text(os.path.join(scratch, "meta.tsv"), meta_row(key, value))
