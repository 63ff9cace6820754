#!/usr/bin/env python3
"""The report's arithmetic on small figures made here: the WAV header, the
memory limit, ratios paired by round, the verdicts at their bounds, the load,
a report that grows a column for a command it has never heard of, and the
recording of the report and its headline into the repository's files.

    python3 -B bench/report_test.py
"""

import os
import struct
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import report  # noqa: E402
from report import MIB, Measurements, Sample, Wave  # noqa: E402


def wave_header(channels=2, rate=44100, bits=16, frames=100, extra=b""):
    """A PCM WAV header (no samples) with `extra` chunks between fmt and data."""
    block = channels * bits // 8
    fmt = struct.pack("<HHIIHH", 1, channels, rate, rate * block, block, bits)
    data_size = frames * block
    body = b"WAVE" + b"fmt " + struct.pack("<I", len(fmt)) + fmt + extra
    body += b"data" + struct.pack("<I", data_size)
    return b"RIFF" + struct.pack("<I", len(body) + data_size) + body


def chunk(ident, payload):
    padded = payload + (b"\0" if len(payload) % 2 else b"")
    return ident + struct.pack("<I", len(payload)) + padded


def measurements(rows):
    """rows: (round, input, mode, command, seconds[, kib])."""
    m = Measurements()
    for row in rows:
        round_, name, mode, command, seconds = row[:5]
        kib = row[5] if len(row) > 5 else 1000
        m.add(round_, name, mode, command, Sample(seconds, kib, seconds))
    return m


class WaveHeaderTest(unittest.TestCase):
    def test_reads_format_and_frames(self):
        cases = [
            ("plain stereo", wave_header(2, 44100, 16, 1000), Wave(2, 44100, 16, 1000)),
            ("8-bit mono", wave_header(1, 11025, 8, 77), Wave(1, 11025, 8, 77)),
            (
                "odd chunk before data, padded",
                wave_header(2, 48000, 16, 5, chunk(b"LIST", b"abc")),
                Wave(2, 48000, 16, 5),
            ),
        ]
        for label, data, expected in cases:
            with self.subTest(label):
                self.assertEqual(report.parse_wave_header(data), expected)

    def test_refuses_what_is_not_a_wave_header(self):
        good = wave_header()
        cases = [
            ("not RIFF", b"RIFX" + good[4:]),
            ("no data chunk", good[: good.index(b"data")]),
            ("data before fmt", b"RIFF" + good[4:12] + b"data\0\0\0\0" + good[12:]),
            ("short", good[:10]),
        ]
        for label, data in cases:
            with self.subTest(label), self.assertRaises(ValueError):
                report.parse_wave_header(data)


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
                self.assertEqual(report.output_bytes(wave, mode), expected)

    def test_an_rf64_header_gives_the_ds64_data_size(self):
        fmt = struct.pack("<HHIIHH", 1, 2, 44100, 44100 * 4, 4, 16)
        frames = 12 * 3600 * 44100
        ds64 = chunk(b"ds64", struct.pack("<QQQI", 0, frames * 4, frames, 0))
        body = b"WAVE" + ds64 + b"fmt " + struct.pack("<I", 16) + fmt + b"data\xff\xff\xff\xff"
        data = b"RF64\xff\xff\xff\xff" + body
        self.assertEqual(report.parse_wave_header(data), Wave(2, 44100, 16, frames))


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


class TargetTest(unittest.TestCase):
    def test_speed_targets_at_their_bounds(self):
        cases = [
            # tobrino, sox, ffmpeg, cat: expected verdicts for sox, ffmpeg, cat
            (0.25, 3.75, 3.0, 0.25 / 1.25, ("met", "met", "met")),  # 15×, 12×, 1.25×
            (0.25, 3.74, 2.99, 0.19, ("not met", "not met", "not met")),
            (0.25, 10.0, 1.0, 1.0, ("met", "not met", "met")),
        ]
        for tobrino, sox, ffmpeg, cat, expected in cases:
            with self.subTest(tobrino=tobrino, sox=sox, ffmpeg=ffmpeg, cat=cat):
                m = measurements(
                    [
                        (1, "s44", "mix", "tobrino", tobrino),
                        (1, "s44", "mix", "sox", sox),
                        (1, "s44", "mix", "ffmpeg", ffmpeg),
                        (1, "s44", "any", "cat", cat),
                    ]
                )
                got = (
                    report.faster_than(m, "sox", 15).state,
                    report.faster_than(m, "ffmpeg", 12).state,
                    report.within_reading(m, 1.3).state,
                )
                self.assertEqual(got, expected)

    def test_a_target_of_both_modes_is_met_only_in_both(self):
        # The six-channel input: ≤ 2× cat with the mix on and with it off.
        def verdict(mix, keep):
            m = measurements(
                [
                    (1, "h96", "any", "cat", 0.5),
                    (1, "h96", "mix", "tobrino", mix),
                    (1, "h96", "keep", "tobrino", keep),
                ]
            )
            return report.at_most_times(m, "tobrino", "cat", 2, "h96", ("mix", "keep"))

        self.assertEqual(verdict(1.0, 1.0).state, "met")
        self.assertEqual(verdict(1.0, 1.01).state, "not met")
        self.assertEqual(verdict(1.01, 0.5).state, "not met")
        self.assertEqual(verdict(0.75, 1.0).value, "1.50×, 2.00×")
        m = measurements([(1, "h96", "any", "cat", 0.5), (1, "h96", "mix", "tobrino", 0.6)])
        self.assertEqual(
            report.at_most_times(m, "tobrino", "cat", 2, "h96", ("mix", "keep")).state, "not measured"
        )

    def test_the_pipe_against_the_file_by_name(self):
        for pipe, expected in [(0.3, "met"), (0.31, "not met")]:
            with self.subTest(pipe=pipe):
                m = measurements([(1, "s44", "mix", "tobrino", 0.2), (1, "s44", "mix", "pipe", pipe)])
                self.assertEqual(report.at_most_times(m, "pipe", "tobrino", 1.5).state, expected)

    def test_the_standard_outputs_target_at_its_bound(self):
        for standard, sox, expected in [(0.75, 3.0, "met"), (0.75, 2.99, "not met"), (None, 3.0, "not measured")]:
            with self.subTest(standard=standard, sox=sox):
                runs = [(1, "s44", "mix", "sox", sox), (1, "s44", "mix", "tobrino", 0.1)]
                if standard is not None:
                    runs.append((1, "s44", "mix", "standard", standard))
                m = measurements(runs)
                verdict = report.faster_than(m, "sox", 4, "standard")
                self.assertEqual(verdict.state, expected)
                # The command's own figures, not tobrino's.
                if standard is not None:
                    self.assertIn("medians standard 0.750 s", verdict.figures)

    def test_core_benchmark_names(self):
        self.assertEqual(
            report.core_name("BM_StandardPass/rate:44100/ch:1/bits:16/s:60/mix:0"),
            "standard pass, 44100 Hz 16-bit 1 ch, 60 s",
        )
        self.assertEqual(
            report.core_name("BM_ChannelLoop/avx512/rate:8000/ch:2/bits:8/s:60/mix:1"),
            "channel loop, avx512, 8000 Hz 8-bit 2 ch mixed, 60 s",
        )
        self.assertEqual(report.core_name("BM_DotKernel/avx2/taps:400"), "filter sums, avx2 kernel, 400 taps")

    def test_where_the_time_goes_by_thread_and_function(self):
        tsv = (
            "pipe\tthread\t37.31%\t11755:cat\n"
            "pipe\tthread\t33.32%\t11756:tobrino\n"
            "pipe\tfunction\t11.54%\t11755:cat [k] _copy_from_iter\n"
            "pipe\tfunction\t6.66%\t11757:tobrino [.] tobrino::(anonymous namespace)::BytesAvx512\n"
            "pipe\tfunction\t1.00%\t11757:tobrino [.] tobrino::operator|\n"
            "a line that is not one of perf's\n"
        )
        lines = report.threads_table(tsv)
        self.assertEqual(
            lines[-1],
            "| the pipe (`cat` and the command) | cat 37.31%, tobrino 33.32% | 11.54% cat [k]"
            " _copy_from_iter; 6.66% tobrino [.] BytesAvx512; 1.00% tobrino [.] operator\\| |",
        )
        self.assertEqual(report.threads_table(""), [])

    def test_speed_targets_without_figures_are_not_measured(self):
        m = measurements([(1, "s44", "mix", "sox", 3.0)])
        self.assertEqual(report.faster_than(m, "sox", 15).state, "not measured")
        self.assertEqual(report.within_reading(m, 1.3).state, "not measured")

    def test_memory_within_32_mib_for_every_length_mode_and_command(self):
        names = ["s44", "s44-3h", "rf64-12h"]
        limit_kib = 32 * 1024

        def verdict(over=None, leave_out=None):
            rows = []
            for command in ("tobrino", "standard"):
                for name in names:
                    for mode in ("mix", "keep"):
                        case = (command, name, mode)
                        if case == leave_out:
                            continue
                        kib = limit_kib + (1 if case == over else 0)
                        rows.append((1, name, mode, command, 1.0, kib))
            return report.memory_within_limit(measurements(rows), names, ("tobrino", "standard")).state

        self.assertEqual(verdict(), "met")
        self.assertEqual(verdict(over=("tobrino", "rf64-12h", "keep")), "not met")
        self.assertEqual(verdict(over=("standard", "s44", "mix")), "not met")
        self.assertEqual(verdict(leave_out=("standard", "s44-3h", "mix")), "not measured")
        self.assertEqual(
            verdict(over=("tobrino", "s44", "keep"), leave_out=("tobrino", "s44-3h", "mix")), "not met"
        )

    def test_wine_past_its_start_up(self):
        cases = [
            # wine hour, wine second, native hour, native second, verdict
            (3.0, 2.3, 0.46, 0.01, "not met"),  # 0.7 s against 0.45 s: 1.56×
            (2.8, 2.3, 0.41, 0.01, "met"),  # 0.5 s against 0.4 s: 1.25×
            (2.9, 2.4, 0.01, 0.01, "not measured"),  # no native difference to compare with
        ]
        for wine_hour, wine_second, native_hour, native_second, expected in cases:
            with self.subTest(wine=(wine_hour, wine_second), native=(native_hour, native_second)):
                m = measurements(
                    [
                        (1, "s44", "mix", "wine", wine_hour),
                        (1, "s44-1s", "mix", "wine", wine_second),
                        (1, "s44", "mix", "tobrino", native_hour),
                        (1, "s44-1s", "mix", "tobrino", native_second),
                    ]
                )
                self.assertEqual(report.wine_past_start_up(m, 1.3).state, expected)
        m = measurements([(1, "s44", "mix", "tobrino", 0.4), (1, "s44-1s", "mix", "tobrino", 0.01)])
        self.assertEqual(report.wine_past_start_up(m, 1.3).state, "not measured")


class LoadTest(unittest.TestCase):
    def test_busy_share_of_each_cpu(self):
        # user nice system idle iowait irq softirq steal guest guest_nice
        before = "cpu  9 9 9 9 9 9 9 9\ncpu0 100 0 50 1000 10 0 0 0 40 0\ncpu1 0 0 0 0 0 0 0 0 0 0\n"
        after = "cpu  0 0 0 0 0 0 0 0\ncpu0 160 0 70 1100 20 5 5 10 90 0\ncpu1 10 0 0 80 0 0 0 10 0 0\n"
        use = report.cpu_use(report.parse_stat(before), report.parse_stat(after))
        self.assertEqual(sorted(use), ["0", "1"])  # the summary line is not a CPU
        # cpu0: 90 busy of 210 (guest time is inside user, not counted twice)
        self.assertAlmostEqual(use["0"].busy, 90 / 210)
        self.assertAlmostEqual(use["0"].steal, 10 / 210)
        self.assertAlmostEqual(use["1"].busy, 10 / 100)


def write(folder, name, text):
    with open(os.path.join(folder, name), "w", encoding="utf-8") as f:
        f.write(text)


def read(path):
    with open(path, encoding="utf-8") as f:
        return f.read()


def make_scratch(folder, meta="runs\t1\ncpus\t0,1\n"):
    """A scratch folder as run.sh leaves it: one hour-long input (its header
    only), tobrino, sox and a variant of tobrino, one round."""
    wav = os.path.join(folder, "s44.wav")
    with open(wav, "wb") as f:
        f.write(wave_header(2, 44100, 16, 3600 * 44100))
    write(folder, "inputs.tsv", f"s44\t{wav}\n")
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
    "runs\t1\ncpus\t0,1\ndate\t2026-12-21 03:00 UTC\ncommand\tbench/run.sh --runs 1\n"
    "commit\tabc1234\nmodel\tSome CPU\ncpus_online\t4\nsystem\tLinux 6.1.0, Debian 12\n"
)


class RenderTest(unittest.TestCase):
    def test_a_new_command_gets_its_columns_from_its_line_alone(self):
        with tempfile.TemporaryDirectory() as folder:
            make_scratch(folder)
            text = report.render(report.load(folder))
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
            any(line.startswith("- s44, mix on: ≥ 15× faster than sox: **not met** (6.00×") for line in lines),
            text,
        )

    def test_the_stamp_says_when_how_and_at_which_commit(self):
        with tempfile.TemporaryDirectory() as folder:
            make_scratch(folder, STAMPED)
            stamped = report.render(report.load(folder))
            make_scratch(folder)
            unstamped = report.render(report.load(folder))
        self.assertIn(
            "Written by `bench/run.sh --runs 1` on 2026-12-21 03:00 UTC, at commit abc1234.", stamped
        )
        self.assertIn("Machine: Some CPU, 4 CPUs online", stamped)
        self.assertNotIn("Written by", unstamped)


README = "# Title\n\nText before.\n\n{begin}\nold figures\nmore old figures\n{end}\n\nText after.\n"


class RecordTest(unittest.TestCase):
    def readme(self, begin=report.README_BEGIN, end=report.README_END):
        return README.format(begin=begin, end=end)

    def test_the_block_between_the_markers_is_replaced_and_nothing_else(self):
        cases = [
            ("two lines", ["| a |", "| b |"]),
            ("none", []),
            ("one", ["new"]),
        ]
        for label, block in cases:
            with self.subTest(label):
                expected = self.readme().replace(
                    "old figures\nmore old figures\n", "".join(line + "\n" for line in block)
                )
                once = report.replace_block(self.readme(), block)
                self.assertEqual(once, expected)
                self.assertEqual(report.replace_block(once, block), once)

    def test_markers_missing_doubled_or_reversed_are_refused(self):
        begin, end = report.README_BEGIN, report.README_END
        cases = [
            ("no begin", self.readme(begin="<!-- something else -->")),
            ("no end", self.readme(end="")),
            ("begin twice", self.readme() + begin + "\n"),
            ("end twice", self.readme() + end + "\n"),
            ("end first", self.readme(begin=end, end=begin)),
            ("begin inside a line", self.readme(begin="see " + begin)),
        ]
        for label, text in cases:
            with self.subTest(label), self.assertRaises(ValueError):
                report.replace_block(text, ["x"])

    def test_the_headline_states_each_target_with_its_figure(self):
        with tempfile.TemporaryDirectory() as folder:
            make_scratch(folder, STAMPED)
            lines = report.headline_block(report.load(folder))
        self.assertTrue(lines[0].startswith("Measured on 2026-12-21 03:00 UTC by `bench/run.sh --runs 1`"), lines)
        self.assertIn("| tobrino's time | - | 0.500 s | - |", lines)
        self.assertIn("| sox ÷ tobrino | ≥ 15× | 6.00× | not met |", lines)
        self.assertIn("| ffmpeg ÷ tobrino | ≥ 12× | - | not measured |", lines)
        # 40000 KiB with the mix off is over 32 MiB, though s44-3h has no figure.
        self.assertTrue(any(line.startswith("| peak memory") and "39 MiB | not met |" in line for line in lines))
        self.assertIn("[bench/results.md](bench/results.md)", lines[-1])

    def test_the_memory_figure_is_the_highest_peak(self):
        rows = [
            (1, "s44", "mix", "tobrino", 1.0, 30000),
            (1, "s44", "keep", "tobrino", 1.0, 20000),
            (1, "s44-3h", "mix", "tobrino", 1.0, 32692),
            (1, "s44-3h", "keep", "tobrino", 1.0, 30000),
        ]
        verdict = report.memory_within_limit(measurements(rows), ["s44", "s44-3h"])
        self.assertEqual(verdict.state, "met")
        self.assertEqual(verdict.value, "tobrino s44-3h mix on 32 MiB")
        # A case over the limit is the figure.
        rows[1] = (1, "s44", "keep", "tobrino", 1.0, 40000)
        verdict = report.memory_within_limit(measurements(rows), ["s44", "s44-3h"])
        self.assertEqual(verdict.state, "not met")
        self.assertEqual(verdict.value, "tobrino s44 mix off 39 MiB")

    def make_root(self, root, readme):
        os.mkdir(os.path.join(root, "bench"))
        write(root, "README.md", readme)
        write(os.path.join(root, "bench"), "results.md", "earlier results\n")

    def test_record_writes_the_report_and_the_readmes_block(self):
        with tempfile.TemporaryDirectory() as folder, tempfile.TemporaryDirectory() as root:
            make_scratch(folder, STAMPED)
            self.make_root(root, self.readme())
            bench = report.load(folder)
            report.record(root, bench)
            results = read(os.path.join(root, "bench", "results.md"))
            readme = read(os.path.join(root, "README.md"))
            self.assertEqual(results, report.render(bench))
            self.assertEqual(readme, report.replace_block(self.readme(), report.headline_block(bench)))
            self.assertTrue(readme.startswith("# Title\n\nText before.\n\n" + report.README_BEGIN + "\nMeasured on"))
            self.assertTrue(readme.endswith(report.README_END + "\n\nText after.\n"))
            self.assertEqual(sorted(os.listdir(root)), ["README.md", "bench"])

    def test_a_readme_without_its_markers_leaves_both_files_as_they_were(self):
        with tempfile.TemporaryDirectory() as folder, tempfile.TemporaryDirectory() as root:
            make_scratch(folder, STAMPED)
            broken = self.readme(end="")
            self.make_root(root, broken)
            with self.assertRaises(ValueError):
                report.record(root, report.load(folder))
            self.assertEqual(read(os.path.join(root, "README.md")), broken)
            self.assertEqual(read(os.path.join(root, "bench", "results.md")), "earlier results\n")
            self.assertEqual(report.main(["report.py", "--record", root, folder]), 1)
            self.assertEqual(report.main(["report.py", "--check", root]), 1)
            write(root, "README.md", self.readme())
            self.assertEqual(report.main(["report.py", "--check", root]), 0)


if __name__ == "__main__":
    unittest.main()
