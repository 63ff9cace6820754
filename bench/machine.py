"""The machine the benchmark runs on: the CPUs least busy, what it is (model,
memory, system, the versions of the compiler and the peers), and the Wine
session the Windows program runs in.
"""

from __future__ import annotations

import os
import platform
import random
import shutil
import subprocess
import time
from typing import Optional

from figures import parse_stat


def busy_jiffies(before: str, after: str) -> dict[int, int]:
    """Each CPU's busy time between two readings of /proc/stat: everything
    but idle and iowait."""
    b, a = parse_stat(before), parse_stat(after)
    busy = {}
    for cpu, then in b.items():
        now = a.get(cpu)
        if now is None:
            continue
        d = [y - x for x, y in zip(then, now)]
        busy[int(cpu)] = sum(d) - sum(d[3:5])
    return busy


def least_busy(busy: dict[int, int], count: int = 2) -> str:
    """The `count` CPUs that did least, as taskset takes them ("2,7")."""
    chosen = sorted(busy, key=lambda cpu: (busy[cpu], cpu))[:count]
    return ",".join(str(cpu) for cpu in sorted(chosen))


def read_stat() -> str:
    with open("/proc/stat", encoding="ascii") as f:
        return "".join(line for line in f if line.startswith("cpu") and line[3:4].isdigit())


def quiet_cpus() -> str:
    """The two CPUs that did least over one second."""
    before = read_stat()
    time.sleep(1)
    return least_busy(busy_jiffies(before, read_stat()))


def usable_cpus() -> int:
    """The CPUs this process may run on."""
    return len(os.sched_getaffinity(0))


def first_line(argv: list[str]) -> str:
    """The first line a command prints (on either stream), or ""."""
    if shutil.which(argv[0]) is None:
        return ""
    done = subprocess.run(argv, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, errors="replace")
    lines = done.stdout.splitlines()
    return lines[0].strip() if lines else ""


def machine_meta() -> list[tuple[str, str]]:
    """What the report says of the machine: meta.tsv's keys and values."""
    with open("/proc/stat", encoding="ascii") as f:
        online = sum(1 for line in f if line.startswith("cpu") and line[3:4].isdigit())
    model = ""
    lscpu = subprocess.run(["lscpu"], stdout=subprocess.PIPE, text=True, errors="replace").stdout
    for line in lscpu.splitlines():
        if line.startswith("Model name:"):
            model = line.partition(":")[2].strip()
            break
    memory = ""
    with open("/proc/meminfo", encoding="ascii") as f:
        for line in f:
            if line.startswith("MemTotal"):
                memory = f"{int(line.split()[1]) / 1048576:.1f} GiB"
    pretty = ""
    if os.path.exists("/etc/os-release"):
        with open("/etc/os-release", encoding="utf-8") as f:
            for line in f:
                if line.startswith("PRETTY_NAME="):
                    pretty = line.partition("=")[2].strip().strip('"')
    meta = [
        ("all_cpus", str(usable_cpus())),
        ("cpus_online", str(online)),
        ("model", model),
        ("memory", memory),
        ("system", f"{platform.system()} {platform.release()}, {pretty}"),
        ("version", first_line(["c++", "--version"])),
    ]
    if shutil.which("sox"):
        meta.append(("version", first_line(["sox", "--version"]).removeprefix("sox:").strip()))
    if shutil.which("ffmpeg"):
        meta.append(("version", " ".join(first_line(["ffmpeg", "-version"]).split(" ")[:3])))
    return meta


class WineSession:
    """The Windows program's copies, each with the au.ini of its mode, and a
    Wine prefix with one server kept up for the whole run, pinned like
    everything else; a virtual display when there is none."""

    def __init__(self, scratch: str, exe: str, cpus: str) -> None:
        self.scratch, self.exe, self.cpus = scratch, exe, cpus
        self.display: Optional[subprocess.Popen] = None

    def start(self, say) -> None:
        for mode in ("mix", "keep"):
            folder = os.path.join(self.scratch, f"win-{mode}")
            os.makedirs(folder, exist_ok=True)
            shutil.copyfile(self.exe, os.path.join(folder, "tobrino.exe"))
            shutil.copyfile(os.path.join(self.scratch, f"bin-{mode}", "au.ini"), os.path.join(folder, "au.ini"))
        os.environ["WINEPREFIX"] = os.path.join(self.scratch, "wine")
        os.environ["WINEDEBUG"] = "-all"
        quiet = {"stdout": subprocess.DEVNULL, "stderr": subprocess.DEVNULL}
        if not os.environ.get("DISPLAY"):
            # The progress window needs a display: a virtual one, for this run only.
            if shutil.which("Xvfb") is None:
                raise RuntimeError("Xvfb is missing")
            display = f":{90 + random.randrange(100)}"
            self.display = subprocess.Popen(["Xvfb", display, "-screen", "0", "1024x768x24", "-nolisten", "tcp"], **quiet)
            os.environ["DISPLAY"] = display
            time.sleep(1)
        if not os.path.isdir(os.environ["WINEPREFIX"]):
            say(f"== making a Wine prefix in {os.environ['WINEPREFIX']}")
            os.makedirs(os.environ["WINEPREFIX"])
            subprocess.run(["wineboot", "--init"], **quiet)
        subprocess.run(["wineserver", "-k"], **quiet)
        # A server that stays up for the whole run, so that each start does
        # not pay for one.
        subprocess.run(["taskset", "-c", self.cpus, "wineserver", "-p"], check=True)

    def winwav(self, path: str) -> str:
        done = subprocess.run(["winepath", "-w", path], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        return done.stdout.strip()

    def version(self) -> str:
        return first_line(["wine", "--version"])

    def stop(self) -> None:
        if "WINEPREFIX" in os.environ:
            subprocess.run(["wineserver", "-k"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        if self.display is not None:
            self.display.terminate()
            self.display.wait()
