#!/usr/bin/env python3
"""The report of a benchmark run (bench/run.py), in Markdown: medians, ratios,
peak memory against the limit, the Windows program's time past its start-up,
the load of the machine, and the targets met or not, with the figures behind
them.

    bench/report.py DIR                 prints the report
    bench/report.py --record ROOT DIR   writes it to ROOT/bench/results.md and
                                        the headline table into ROOT/README.md
    bench/report.py --check ROOT        fails unless ROOT/README.md has the
                                        place for that table

DIR is the run's folder (bench/figures.py says what it holds). Reading its
figures is figures.py's, the targets judging.py's, the Markdown
rendering.py's and the README recording.py's.
"""

from __future__ import annotations

import os
import sys

# No compiled copies of the modules beside them in the source tree.
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from figures import load  # noqa: E402
from recording import check_readme, record  # noqa: E402
from rendering import render  # noqa: E402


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
