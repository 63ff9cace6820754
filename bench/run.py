#!/usr/bin/env python3
"""The benchmark: the native tobrino command end to end against sox, ffmpeg and
`cat FILE > /dev/null` (the cost of just reading the file), through a pipe,
on all CPUs, and the Windows program under Wine when it has been built; then
the conversion core alone under Google Benchmark, and where the time goes.

  bench/run.py [--runs N] [--cpus LIST] [--dir DIR] [--exe PATH] [--inputs LIST]
               [--build-dir DIR] [--no-core] [--no-record]

Builds a Release tree, makes the inputs with make_wav, runs every command
once untimed, then times them round robin, round after round. Leaves the
figures in DIR (times.tsv has every single run), prints the report and
leaves it in DIR/results.md; unless --no-record, also in bench/results.md,
stamped with the date, the commit and this command line, and its headline
table in README.md between the two bench: markers, so that no figure there is
ever copied by hand. The measuring is measuring.py's and machine.py's, the
report figures.py's, judging.py's, rendering.py's and recording.py's.
"""

from __future__ import annotations

import argparse
import os
import shlex
import shutil
import subprocess
import sys
import time

# No compiled copies of the modules beside them in the source tree.
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import figures  # noqa: E402
import machine  # noqa: E402
import measuring  # noqa: E402
import recording  # noqa: E402
import rendering  # noqa: E402

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def say(text: str) -> None:
    print(text, file=sys.stderr, flush=True)


def options(argv: list[str]) -> argparse.Namespace:
    names = [name for name, _ in measuring.INPUTS] + [name for name, _, _ in measuring.BATCHES]

    def runs(text: str) -> int:
        if not text.isdigit() or int(text) < 1:
            raise argparse.ArgumentTypeError("--runs takes a whole number from 1")
        return int(text)

    p = argparse.ArgumentParser(prog="bench/run.py", description=__doc__.split("\n\n")[0])
    p.add_argument("--runs", type=runs, default=5, help="timed rounds (default 5); medians are reported")
    p.add_argument(
        "--cpus",
        help="CPUs the pinned commands run on, as taskset takes them"
        " (default: the two CPUs least busy over one second before the timing starts)",
    )
    p.add_argument(
        "--dir",
        default="/tmp/tobrino-bench",
        help="folder for the inputs and outputs (default /tmp/tobrino-bench); the inputs are made once and kept there",
    )
    p.add_argument("--exe", help="the Windows program (default build-win/tobrino.exe); skipped when absent")
    p.add_argument("--inputs", help="only these inputs, comma-separated (" + ",".join(names) + ")")
    p.add_argument("--build-dir", default=os.path.join(ROOT, "build-bench"), help="the Release tree to build in")
    p.add_argument("--no-core", action="store_true", help="leave out the Google Benchmark of the core")
    p.add_argument("--no-record", action="store_true", help="leave bench/results.md and README.md as they are")
    o = p.parse_args(argv)
    o.chosen, o.batches = measuring.INPUTS, measuring.BATCHES
    if o.inputs is not None:
        wanted = set(o.inputs.split(","))
        o.chosen = [(name, args) for name, args in measuring.INPUTS if name in wanted]
        o.batches = [batch for batch in measuring.BATCHES if batch[0] in wanted]
        if not o.chosen and not o.batches:
            p.error("no input is named in --inputs")
    o.exe = o.exe or os.path.join(ROOT, "build-win", "tobrino.exe")
    return o


def build(folder: str, core: bool) -> None:
    say(f"== building (Release) in {folder}")
    quiet = {"stdout": subprocess.DEVNULL}
    subprocess.run(
        ["cmake", "-S", ROOT, "-B", folder, "-DCMAKE_BUILD_TYPE=Release", "-DBUILD_TESTING=OFF"], check=True, **quiet
    )
    targets = ["tobrino", "make_wav"] + (["core_bench"] if core else [])
    jobs = f"-j{machine.usable_cpus()}"
    subprocess.run(["cmake", "--build", folder, jobs, "--target", *targets], check=True, **quiet)


def copy_command(build_dir: str, scratch: str) -> None:
    """The native command twice, each copy with its own au.ini beside it (the
    command reads au.ini from the folder of the running executable)."""
    for mode, mono in (("mix", 1), ("keep", 0)):
        folder = os.path.join(scratch, f"bin-{mode}")
        os.makedirs(folder, exist_ok=True)
        shutil.copy2(os.path.join(build_dir, "tobrino"), os.path.join(folder, "tobrino"))
        measuring.write_text(
            os.path.join(folder, "au.ini"), f"[Parameters]\nWarnOverWrite=0\nMessage=0\nConvertToMono={mono}\n"
        )


def start_meta(scratch: str, invocation: str) -> None:
    measuring.write_text(os.path.join(scratch, "meta.tsv"), "")
    measuring.add_meta(scratch, "date", time.strftime("%Y-%m-%d %H:%M UTC", time.gmtime()))
    measuring.add_meta(scratch, "command", invocation)
    described = subprocess.run(
        ["git", "-C", ROOT, "describe", "--always", "--dirty"],
        stdout=subprocess.PIPE,
        stderr=subprocess.DEVNULL,
        text=True,
    )
    if described.returncode == 0 and described.stdout.strip():
        measuring.add_meta(scratch, "commit", described.stdout.strip())


def timed_rounds(rounds: measuring.Rounds, scratch: str, runs: int) -> None:
    """The rounds, with the machine's load around them."""
    times = os.path.join(scratch, "times.tsv")
    measuring.write_text(times, "")
    with open("/proc/loadavg", encoding="ascii") as f:
        measuring.add_meta(scratch, "load_start", " ".join(f.read().split()[:3]))
    measuring.write_text(os.path.join(scratch, "stat-before"), machine.read_stat())
    started = time.perf_counter()
    for r in range(1, runs + 1):
        say(f"== round {r} of {runs}")
        rounds.timed(r, times)
    ended = time.perf_counter()
    measuring.write_text(os.path.join(scratch, "stat-after"), machine.read_stat())
    with open("/proc/loadavg", encoding="ascii") as f:
        measuring.add_meta(scratch, "load_end", " ".join(f.read().split()[:3]))
    measuring.add_meta(scratch, "timed_seconds", f"{ended - started:.1f}")


def core_alone(build_dir: str, scratch: str, cpu: str) -> None:
    say("== the core alone")
    with open(os.path.join(scratch, "core.csv"), "w", encoding="utf-8") as out:
        subprocess.run(
            [
                "taskset", "-c", cpu, os.path.join(build_dir, "bench", "core_bench"),
                "--benchmark_repetitions=5", "--benchmark_report_aggregates_only=true", "--benchmark_format=csv",
            ],
            stdout=out, stderr=subprocess.DEVNULL, check=True,
        )  # fmt: skip


def measure_all(o: argparse.Namespace, scratch: str, wine: machine.WineSession | None) -> None:
    """Everything measured, into the folder `scratch`."""
    tmp = os.path.join(scratch, "out")
    commands, skipped = measuring.runnable(measuring.COMMANDS, wine is not None, lambda p: shutil.which(p) is not None)
    for why in skipped:
        measuring.add_meta(scratch, "skipped", why)
    measuring.write_commands(scratch, commands)
    names = [name for name, _ in o.chosen] + [name for name, _, _ in o.batches]
    places = measuring.Places(scratch, tmp, wine.winwav if wine else lambda _: "")
    all_jobs = measuring.jobs(commands, names, measuring.channels_of(scratch, names), places)
    rounds = measuring.Rounds(all_jobs, o.cpus, places)

    say("== warming up (every command once, untimed)")
    rounds.warm_up()
    if wine is not None:
        measuring.add_meta(scratch, "same_bytes", "yes" if rounds.same_bytes() else "no")
    timed_rounds(rounds, scratch, o.runs)
    measuring.add_meta(scratch, "runs", str(o.runs))
    measuring.add_meta(scratch, "cpus", o.cpus)
    for key, value in machine.machine_meta():
        measuring.add_meta(scratch, key, value)
    if wine is not None:
        measuring.add_meta(scratch, "version", wine.version())

    for old in ("core.csv", "threads.tsv"):
        if os.path.exists(os.path.join(scratch, old)):
            os.remove(os.path.join(scratch, old))
    if not o.no_core:
        core_alone(o.build_dir, scratch, o.cpus.split(",")[0])
    if measuring.perf_records(tmp):
        say("== where the time goes (perf)")
        measuring.where_the_time_goes(all_jobs, o.cpus, tmp, os.path.join(scratch, "threads.tsv"))


def run(o: argparse.Namespace, invocation: str) -> None:
    for tool in ("cmake", "taskset", "/usr/bin/time"):
        if shutil.which(tool) is None:
            raise measuring.Failed(f"{tool} is missing (tools/install_deps.sh test)")
    # Found out before the long run, not after it.
    if not o.no_record:
        try:
            recording.check_readme(ROOT)
        except ValueError as e:
            raise measuring.Failed(f"README.md cannot take the figures: {e}; or run with --no-record") from None
    build(o.build_dir, not o.no_core)
    scratch = os.path.abspath(o.dir)
    os.makedirs(os.path.join(scratch, "out"), exist_ok=True)
    measuring.make_inputs(os.path.join(o.build_dir, "tools", "make_wav"), scratch, o.chosen, say, o.batches)
    if o.cpus is None:
        o.cpus = machine.quiet_cpus()
        say(f"== the two least busy CPUs: {o.cpus}")
    copy_command(o.build_dir, scratch)
    start_meta(scratch, invocation)

    wine = None
    if os.path.isfile(o.exe) and shutil.which("wine"):
        wine = machine.WineSession(scratch, o.exe, o.cpus)
        say(f"== Windows program: {o.exe}")
    else:
        say(f"== Windows program: skipped (no {o.exe} or no wine)")
        measuring.add_meta(scratch, "skipped", f"the Windows program (no {o.exe} or no wine)")
    try:
        if wine is not None:
            wine.start(say)
        measure_all(o, scratch, wine)
    finally:
        if wine is not None:
            wine.stop()

    report = rendering.render(figures.load(scratch))
    sys.stdout.write(report)
    measuring.write_text(os.path.join(scratch, "results.md"), report)
    say(f"(also in {scratch}/results.md)")
    if not o.no_record:
        recording.record(ROOT, figures.load(scratch))
        say("(recorded in bench/results.md, and its headline in README.md)")


def main(argv: list[str]) -> int:
    o = options(argv[1:])
    invocation = shlex.join(["bench/run.py", *argv[1:]])
    try:
        run(o, invocation)
    except (measuring.Failed, RuntimeError, OSError, ValueError, subprocess.CalledProcessError) as e:
        say(f"bench: {e}")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
