#!/usr/bin/env python3
"""The report's Markdown from small figures made here: a report that grows a
column for a command it has never heard of, the stamp, the README's
headline, the names of the core's benchmarks and where the time goes.

    python3 -B bench/rendering_test.py
"""

import json
import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import figures  # noqa: E402
import rendering  # noqa: E402
from fixtures import STAMPED, description, make_scratch  # noqa: E402


class RenderTest(unittest.TestCase):
    def test_a_new_command_gets_its_columns_from_its_line_alone(self):
        with tempfile.TemporaryDirectory() as folder:
            make_scratch(folder)
            text = rendering.render(figures.load(folder))
        lines = text.splitlines()
        header = next(line for line in lines if line.startswith("| input | mix | out ch |"))
        self.assertEqual(
            header,
            "| input | mix | out ch | tobrino s | sox s | variant s"
            " | sox ÷ tobrino | sox ÷ variant | variant ÷ tobrino |",
        )
        self.assertIn("| s44 (44100 Hz 16-bit 2 ch) | on | 1 | 0.500 | 3.000 | 0.750 | 6.00× | 4.00× | 1.50× |", lines)
        self.assertIn("| s44 (44100 Hz 16-bit 2 ch) | off | 2 | 1.000 | 5.000 | - | 5.00× | - | - |", lines)
        # Memory: 28800001 bytes of samples with the mix on; the limit is 32 MiB.
        self.assertIn("| s44 | on | 27 | 20 | 4 | 21 | yes |", lines)
        self.assertTrue(
            any(line.startswith("- s44, mix on: ≥ 25× faster than sox: **not met** (6.00×") for line in lines),
            text,
        )

    def test_batches_have_a_table_of_their_own(self):
        with tempfile.TemporaryDirectory() as folder:
            make_scratch(folder)
            with open(os.path.join(folder, "b40.json"), "w", encoding="utf-8") as f:
                f.write(json.dumps({**json.loads(description(2, 44100, 16, 2646000)), "files": 40}))
            with open(os.path.join(folder, "inputs.tsv"), "a", encoding="utf-8") as f:
                f.write("b40\tb40.json\n")
            with open(os.path.join(folder, "commands.tsv"), "a", encoding="utf-8") as f:
                f.write("batch\tb40\tmix\tall\t-\t{bin}/tobrino {folder}\n")
                f.write("xargs\tb40\tmix\tall\tbatch/xargs\tsh -c x\n")
            with open(os.path.join(folder, "times.tsv"), "a", encoding="utf-8") as f:
                f.write("1\tb40\tmix\tbatch\t0.2\t20480\t1.0\n1\tb40\tmix\txargs\t0.25\t12000\t2.0\n")
            lines = rendering.render(figures.load(folder)).splitlines()
        self.assertIn("| batch | mix | batch s | xargs s | batch ÷ xargs | batch MiB | xargs MiB |", lines)
        self.assertIn("| b40 (40 files of 60 s, 44100 Hz 16-bit 2 ch) | on | 0.200 | 0.250 | 0.80× | 20 | 12 |", lines)
        # The single files' tables neither name the batch nor grow its columns.
        header = next(line for line in lines if line.startswith("| input | mix | out ch |"))
        self.assertNotIn("batch", header)
        self.assertEqual(sum(line.startswith("| b40 ") for line in lines), 1)

    def test_the_stamp_says_when_how_and_at_which_commit(self):
        with tempfile.TemporaryDirectory() as folder:
            make_scratch(folder, STAMPED)
            stamped = rendering.render(figures.load(folder))
            make_scratch(folder)
            unstamped = rendering.render(figures.load(folder))
        self.assertIn(
            "Written by `bench/run.py --runs 1` on 2026-12-21 03:00 UTC, at commit abc1234.", stamped
        )
        self.assertIn("Machine: Some CPU, 4 CPUs online", stamped)
        self.assertNotIn("Written by", unstamped)

    def test_the_headline_states_each_target_with_its_figure(self):
        with tempfile.TemporaryDirectory() as folder:
            make_scratch(folder, STAMPED)
            lines = rendering.headline_block(figures.load(folder))
        self.assertTrue(lines[0].startswith("Measured on 2026-12-21 03:00 UTC by `bench/run.py --runs 1`"), lines)
        self.assertIn("| tobrino's time | - | 0.500 s | - |", lines)
        self.assertIn("| sox ÷ tobrino | ≥ 25× | 6.00× | not met |", lines)
        self.assertIn("| ffmpeg ÷ tobrino | ≥ 18× | - | not measured |", lines)
        # 40000 KiB with the mix off is over 32 MiB, though s44-3h has no figure.
        self.assertTrue(any(line.startswith("| peak memory") and "39 MiB | not met |" in line for line in lines))
        self.assertIn("[bench/results.md](bench/results.md)", lines[-1])

    def test_core_benchmark_names(self):
        self.assertEqual(
            rendering.core_name("BM_StandardPass/rate:44100/ch:1/bits:16/s:60/mix:0"),
            "standard pass, 44100 Hz 16-bit 1 ch, 60 s",
        )
        self.assertEqual(
            rendering.core_name("BM_ChannelLoop/avx512/rate:8000/ch:2/bits:8/s:60/mix:1"),
            "channel loop, avx512, 8000 Hz 8-bit 2 ch mixed, 60 s",
        )
        self.assertEqual(rendering.core_name("BM_DotKernel/avx2/taps:400"), "filter sums, avx2 kernel, 400 taps")

    def test_where_the_time_goes_by_thread_and_function(self):
        tsv = (
            "pipe\tthread\t37.31%\t11755:cat\n"
            "pipe\tthread\t33.32%\t11756:tobrino\n"
            "pipe\tfunction\t11.54%\t11755:cat [k] _copy_from_iter\n"
            "pipe\tfunction\t6.66%\t11757:tobrino [.] tobrino::(anonymous namespace)::BytesAvx512\n"
            "pipe\tfunction\t1.00%\t11757:tobrino [.] tobrino::operator|\n"
            "a line that is not one of perf's\n"
        )
        lines = rendering.threads_table(tsv)
        self.assertEqual(
            lines[-1],
            "| the pipe (`cat` and the command) | cat 37.31%, tobrino 33.32% | 11.54% cat [k]"
            " _copy_from_iter; 6.66% tobrino [.] BytesAvx512; 1.00% tobrino [.] operator\\| |",
        )
        self.assertEqual(rendering.threads_table(""), [])


if __name__ == "__main__":
    unittest.main()
