#!/usr/bin/env python3
"""The figures of a run read back: make_wav's description of each input, the
AU file's size, ratios paired by round, the load of each CPU.

    python3 -B bench/figures_test.py
"""

import json
import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import figures  # noqa: E402
from figures import Wave  # noqa: E402
from fixtures import description, measurements  # noqa: E402


class DescriptionTest(unittest.TestCase):
    def test_reads_format_and_frames(self):
        cases = [
            ("plain stereo", description(2, 44100, 16, 1000), Wave(2, 44100, 16, 1000)),
            ("8-bit mono", description(1, 11025, 8, 77), Wave(1, 11025, 8, 77)),
            ("no frames", description(6, 96000, 24, 0), Wave(6, 96000, 24, 0)),
            (
                "RF64, past 4 GiB",
                json.dumps(
                    {"container": "RF64", "channels": 2, "rate": 44100, "bits": 16, "frames": 1905120000}
                ),
                Wave(2, 44100, 16, 1905120000),
            ),
        ]
        for label, text, expected in cases:
            with self.subTest(label):
                self.assertEqual(figures.read_description(text, label), expected)

    def test_a_batch_says_how_many_files(self):
        batch = figures.read_description(json.dumps({**json.loads(description(2, 44100, 16, 2646000)), "files": 40}), "b40")
        self.assertEqual(batch, Wave(2, 44100, 16, 2646000, 40))
        self.assertEqual(batch.describe(), "40 files of 60 s, 44100 Hz 16-bit 2 ch")
        self.assertEqual(Wave(2, 44100, 16, 44100).describe(), "44100 Hz 16-bit 2 ch")
        for files in (0, "40", 2.5):
            with self.subTest(files=files), self.assertRaises(ValueError):
                figures.read_description(json.dumps({**json.loads(description()), "files": files}), "b40.json")

    def test_refuses_what_is_not_a_description(self):
        good = json.loads(description())
        cases = [
            ("not JSON", "RIFF\0\0\0\0WAVE"),
            ("a list", "[2, 44100, 16, 100]"),
            ("no frames", json.dumps({k: v for k, v in good.items() if k != "frames"})),
            ("frames as text", json.dumps({**good, "frames": "100"})),
            ("frames as a fraction", json.dumps({**good, "frames": 100.5})),
            ("rate true", json.dumps({**good, "rate": True})),
            ("no channels", json.dumps({**good, "channels": 0})),
            ("no rate", json.dumps({**good, "rate": 0})),
            ("fewer than no frames", json.dumps({**good, "frames": -1})),
        ]
        for label, text in cases:
            with self.subTest(label), self.assertRaises(ValueError) as refused:
                figures.read_description(text, "s44.json")
            self.assertIn("s44.json", str(refused.exception))


class OutputBytesTest(unittest.TestCase):
    def test_the_au_files_samples(self):
        hour = 3600 * 44100
        cases = [
            # wave, mode, bytes of samples
            (Wave(2, 44100, 16, hour), "mix", 28_800_001),
            (Wave(2, 44100, 16, hour), "keep", 2 * 28_800_001),
            (Wave(2, 44100, 16, 3 * hour), "keep", 2 * 86_400_001),
            (Wave(1, 48000, 16, 3600 * 48000), "mix", 28_800_001),
            # the mix makes one channel of any number
            (Wave(3, 8000, 16, 8000), "mix", 8001),
            (Wave(6, 8000, 16, 8000), "keep", 6 * 8001),
            # 100 / 44100 × 8000 = 18.14…, truncated, plus one
            (Wave(2, 44100, 16, 100), "keep", 2 * 19),
            (Wave(2, 44100, 16, 0), "keep", 2),
        ]
        for wave, mode, expected in cases:
            with self.subTest(wave=wave, mode=mode):
                self.assertEqual(figures.output_bytes(wave, mode), expected)


class RatioTest(unittest.TestCase):
    def test_median_of_each_rounds_ratio(self):
        # Per round 2, 1 and 3: the median is 2, where the ratio of the
        # medians (4 / 3) would be thrown by the slow second round of b.
        m = measurements(
            [
                (1, "s44", "mix", "a", 2.0),
                (2, "s44", "mix", "a", 4.0),
                (3, "s44", "mix", "a", 9.0),
                (4, "s44", "mix", "a", 100.0),  # no b in round 4: not paired
                (1, "s44", "mix", "b", 1.0),
                (2, "s44", "mix", "b", 4.0),
                (3, "s44", "mix", "b", 3.0),
            ]
        )
        self.assertEqual(m.ratio("s44", "mix", "a", "b"), 2.0)
        self.assertEqual(m.median("s44", "mix", "a"), 6.5)
        self.assertIsNone(m.ratio("s44", "keep", "a", "b"))

    def test_a_command_run_once_per_input_serves_both_modes(self):
        m = measurements(
            [
                (1, "s44", "any", "cat", 0.25),
                (1, "s44", "mix", "tobrino", 0.5),
                (1, "s44", "keep", "tobrino", 1.0),
            ]
        )
        self.assertEqual(m.ratio("s44", "mix", "tobrino", "cat"), 2.0)
        self.assertEqual(m.ratio("s44", "keep", "tobrino", "cat"), 4.0)
        self.assertIsNone(m.ratio("m48", "mix", "tobrino", "cat"))


class RowsTest(unittest.TestCase):
    def test_what_the_run_writes_reads_back(self):
        command = figures.Command(
            "standard", ("s44", "m48"), ("mix", "keep"), "pinned", (("sox", "standard"),), "{bin}/tobrino --standard {wav}"
        )
        self.assertEqual(figures.parse_commands(figures.command_row(command)), [command])
        plain = figures.Command("tobrino", ("s44",), ("mix",), "all", (), "{bin}/tobrino {wav}")
        self.assertEqual(figures.command_row(plain), "tobrino\ts44\tmix\tall\t-\t{bin}/tobrino {wav}\n")
        self.assertEqual(figures.parse_commands(figures.command_row(plain)), [plain])

        row = figures.times_row(3, "s44", "mix", "sox", figures.Sample(4.548123456, 4012, 4.512))
        self.assertEqual(row, "3\ts44\tmix\tsox\t4.5481\t4012\t4.51\n")
        m = figures.Measurements.parse(row)
        self.assertEqual(m.rounds("s44", "mix", "sox"), {3: figures.Sample(4.5481, 4012, 4.51)})

        meta = figures.meta_row("model", "Some\tCPU\n") + figures.meta_row("version", "a")
        self.assertEqual(figures.parse_meta(meta), {"model": ["Some CPU "], "version": ["a"]})


class LoadTest(unittest.TestCase):
    def test_busy_share_of_each_cpu(self):
        # user nice system idle iowait irq softirq steal guest guest_nice
        before = "cpu  9 9 9 9 9 9 9 9\ncpu0 100 0 50 1000 10 0 0 0 40 0\ncpu1 0 0 0 0 0 0 0 0 0 0\n"
        after = "cpu  0 0 0 0 0 0 0 0\ncpu0 160 0 70 1100 20 5 5 10 90 0\ncpu1 10 0 0 80 0 0 0 10 0 0\n"
        use = figures.cpu_use(figures.parse_stat(before), figures.parse_stat(after))
        self.assertEqual(sorted(use), ["0", "1"])  # the summary line is not a CPU
        # cpu0: 90 busy of 210 (guest time is inside user, not counted twice)
        self.assertAlmostEqual(use["0"].busy, 90 / 210)
        self.assertAlmostEqual(use["0"].steal, 10 / 210)
        self.assertAlmostEqual(use["1"].busy, 10 / 100)


if __name__ == "__main__":
    unittest.main()
