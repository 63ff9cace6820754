"""The benchmark's report in Markdown: the stamp, the machine and its load,
the time and memory tables, the spread, the Windows program past its
start-up, the speed-up on all CPUs, the targets, where the time goes and the
core alone; and the README's short table of the targets.
"""

from __future__ import annotations

import csv
import re
import statistics
from collections import defaultdict

from figures import (
    HOUR,
    MEMORY_LIMIT,
    MODE_LABEL,
    MODES,
    ONE_SECOND,
    Bench,
    cpu_use,
    kept_channels,
    kib_to_bytes,
    mib,
    output_bytes,
    parse_stat,
    secs,
    times_x,
)
from judging import NATIVE_LIKE_WINE, past_start_up, targets


def table(header: list[str], rows: list[list[str]]) -> list[str]:
    lines = ["| " + " | ".join(header) + " |", "|" + "---|" * len(header)]
    lines += ["| " + " | ".join(row) + " |" for row in rows]
    return lines



def stamp_lines(b: Bench) -> list[str]:
    """When and how the run was made, for a report that is kept."""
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


def batch_table(b: Bench) -> list[str]:
    """The batches: each command's median time and peak memory, and the
    ratios between them."""
    commands, ratios = b.measured(batches=True), b.ratio_columns(batches=True)
    header = ["batch", "mix"] + [f"{c.name} s" for c in commands]
    header += [f"{a} ÷ {c}" for a, c in ratios] + [f"{c.name} MiB" for c in commands]
    rows = []
    for name, mode in b.rows(batches=True):
        row = [f"{name} ({b.waves[name].describe()})", MODE_LABEL[mode]]
        row += [secs(b.m.median(name, mode, c.name)) for c in commands]
        row += [times_x(b.m.ratio(name, mode, a, c)) for a, c in ratios]
        row += [mib(kib_to_bytes(b.m.median(name, mode, c.name, lambda s: s.kib))) for c in commands]
        rows.append(row)
    if not rows:
        return []
    return [
        f"Batches, on all {b.value('all_cpus', '?')} CPUs the benchmark may use: a folder given to one run"
        " (batch), each file given to a run of its own, as many at once as there are CPUs (xargs),"
        " reading the files (cat-all); the AU files new at each run of batch and xargs, replaced at"
        " each run of batch-replace. Medians in seconds, peak resident memory in MiB:",
        "",
    ] + table(header, rows)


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
        wine, native = past_start_up(b.m, "wine", mode), past_start_up(b.m, NATIVE_LIKE_WINE, mode)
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
        " (1 second of the same format), and their difference; the native command as the Windows"
        " program writes, over the AU file beside the input:",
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
    "tobrino m8": "the command on m8 (8000 Hz mono)",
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
        "Where the time goes: perf's samples with the mix on, of the hour unless said, on the pinned CPUs;"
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
        batch_table(b),
        spread_table(b, HOUR, "mix"),
        start_up_table(b),
        all_cpus_lines(b),
        target_lines(b),
        threads_table(b.threads_tsv),
        core_table(b.core_csv),
    ]
    return "\n\n".join("\n".join(block) for block in blocks if block) + "\n"



def headline_block(b: Bench) -> list[str]:
    """The README's short table: the targets on the hour input, and where the
    whole report is."""
    when = b.value("date", "?")
    command = b.value("command", "bench/run.py")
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

