"""Small made-up figures for the benchmark's tests: timed runs, and a run's
folder as bench/run.py leaves it."""

import json
import os

from figures import Measurements, Sample


def measurements(rows):
    """rows: (round, input, mode, command, seconds[, kib])."""
    m = Measurements()
    for row in rows:
        round_, name, mode, command, seconds = row[:5]
        kib = row[5] if len(row) > 5 else 1000
        m.add(round_, name, mode, command, Sample(seconds, kib, seconds))
    return m


def write(folder, name, text):
    with open(os.path.join(folder, name), "w", encoding="utf-8") as f:
        f.write(text)


def read(path):
    with open(path, encoding="utf-8") as f:
        return f.read()


def description(channels=2, rate=44100, bits=16, frames=100):
    """What make_wav prints of a RIFF file it wrote."""
    return json.dumps(
        {
            "file": "in.wav",
            "container": "RIFF",
            "channels": channels,
            "rate": rate,
            "bits": bits,
            "frames": frames,
            "data_bytes": frames * channels * bits // 8,
            "signal": "melody",
            "sparse": False,
        }
    )


def make_scratch(folder, meta="runs\t1\ncpus\t0,1\n"):
    """A run's folder: one hour-long input (its description), tobrino, sox
    and a variant of tobrino, one round."""
    write(folder, "s44.json", description(2, 44100, 16, 3600 * 44100))
    write(folder, "inputs.tsv", "s44\ts44.json\n")
    write(
        folder,
        "commands.tsv",
        "tobrino\ts44\tmix keep\tpinned\t-\t{bin}/tobrino {wav}\n"
        "sox\ts44\tmix keep\tpinned\tsox/tobrino\tsox {wav}\n"
        "variant\ts44\tmix\tpinned\tsox/variant variant/tobrino\t{bin}/tobrino -x {wav}\n",
    )
    write(
        folder,
        "times.tsv",
        "1\ts44\tmix\ttobrino\t0.5\t20000\t0.9\n"
        "1\ts44\tmix\tsox\t3.0\t4000\t3.0\n"
        "1\ts44\tmix\tvariant\t0.75\t21000\t1.2\n"
        "1\ts44\tkeep\ttobrino\t1.0\t40000\t1.8\n"
        "1\ts44\tkeep\tsox\t5.0\t4000\t5.0\n",
    )
    write(folder, "meta.tsv", meta)


STAMPED = (
    "runs\t1\ncpus\t0,1\ndate\t2026-12-21 03:00 UTC\ncommand\tbench/run.py --runs 1\n"
    "commit\tabc1234\nmodel\tSome CPU\ncpus_online\t4\nsystem\tLinux 6.1.0, Debian 12\n"
)
