"""The report recorded in the repository: the whole of it in bench/results.md,
and the README's short table spliced between its two markers, each file
written whole or not at all.
"""

from __future__ import annotations

import os

from figures import Bench
from rendering import headline_block, render

README_BEGIN = "<!-- bench:begin: written by bench/run.py from here -->"
README_END = "<!-- bench:end -->"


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

