#!/usr/bin/env python3
"""The targets judged on small figures made here: the speed targets at their
bounds, a target of both modes, the pipe, the standard output, the memory
limit for every length, mode and command, and the Windows program past its
start-up.

    python3 -B bench/judging_test.py
"""

import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import judging  # noqa: E402
from fixtures import measurements  # noqa: E402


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
                    judging.faster_than(m, "sox", 15).state,
                    judging.faster_than(m, "ffmpeg", 12).state,
                    judging.within_reading(m, 1.3).state,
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
            return judging.at_most_times(m, "tobrino", "cat", 2, "h96", ("mix", "keep"))

        self.assertEqual(verdict(1.0, 1.0).state, "met")
        self.assertEqual(verdict(1.0, 1.01).state, "not met")
        self.assertEqual(verdict(1.01, 0.5).state, "not met")
        self.assertEqual(verdict(0.75, 1.0).value, "1.50×, 2.00×")
        m = measurements([(1, "h96", "any", "cat", 0.5), (1, "h96", "mix", "tobrino", 0.6)])
        self.assertEqual(
            judging.at_most_times(m, "tobrino", "cat", 2, "h96", ("mix", "keep")).state, "not measured"
        )

    def test_the_pipe_against_the_file_by_name(self):
        for pipe, expected in [(0.3, "met"), (0.31, "not met")]:
            with self.subTest(pipe=pipe):
                m = measurements([(1, "s44", "mix", "tobrino", 0.2), (1, "s44", "mix", "pipe", pipe)])
                self.assertEqual(judging.at_most_times(m, "pipe", "tobrino", 1.5).state, expected)

    def test_the_standard_outputs_target_at_its_bound(self):
        for standard, sox, expected in [(0.75, 3.0, "met"), (0.75, 2.99, "not met"), (None, 3.0, "not measured")]:
            with self.subTest(standard=standard, sox=sox):
                runs = [(1, "s44", "mix", "sox", sox), (1, "s44", "mix", "tobrino", 0.1)]
                if standard is not None:
                    runs.append((1, "s44", "mix", "standard", standard))
                m = measurements(runs)
                verdict = judging.faster_than(m, "sox", 4, "standard")
                self.assertEqual(verdict.state, expected)
                # The command's own figures, not tobrino's.
                if standard is not None:
                    self.assertIn("medians standard 0.750 s", verdict.figures)

    def test_the_batches_targets_at_their_bounds(self):
        cases = [
            # batch, xargs on b40; batch, cat-all on b1000; verdicts
            (0.6, 0.5, 0.15, 0.1, ("met", "met")),  # 1.2×, 1.5×
            (0.61, 0.5, 0.151, 0.1, ("not met", "not met")),
            (0.4, 0.5, None, 0.1, ("met", "not measured")),
        ]
        for b40, xargs, b1000, cat, expected in cases:
            with self.subTest(b40=b40, b1000=b1000):
                rows = [(1, "b1000", "any", "cat-all", cat)]
                for mode in ("mix", "keep"):
                    rows += [(1, "b40", mode, "batch", b40), (1, "b40", mode, "xargs", xargs)]
                    if b1000 is not None:
                        rows.append((1, "b1000", mode, "batch", b1000))
                found = {t.measure: t.verdict.state for t in judging.targets(measurements(rows), {})}
                got = tuple(state for measure, state in found.items() if measure.startswith("one run on"))
                self.assertEqual(got, expected)

    def test_speed_targets_without_figures_are_not_measured(self):
        m = measurements([(1, "s44", "mix", "sox", 3.0)])
        self.assertEqual(judging.faster_than(m, "sox", 15).state, "not measured")
        self.assertEqual(judging.within_reading(m, 1.3).state, "not measured")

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
            return judging.memory_within_limit(measurements(rows), names, ("tobrino", "standard")).state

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
                        (1, "s44", "mix", "replace", native_hour),
                        (1, "s44-1s", "mix", "replace", native_second),
                    ]
                )
                self.assertEqual(judging.wine_past_start_up(m, 1.3).state, expected)
        m = measurements([(1, "s44", "mix", "replace", 0.4), (1, "s44-1s", "mix", "replace", 0.01)])
        self.assertEqual(judging.wine_past_start_up(m, 1.3).state, "not measured")
        # The native command that writes as the Windows program does: over the
        # file beside the input, not a new file.
        m = measurements(
            [
                (1, "s44", "mix", "wine", 2.8),
                (1, "s44-1s", "mix", "wine", 2.3),
                (1, "s44", "mix", "tobrino", 0.41),
                (1, "s44-1s", "mix", "tobrino", 0.01),
            ]
        )
        self.assertEqual(judging.wine_past_start_up(m, 1.3).state, "not measured")

    def test_the_targets_of_an_hour_at_8000_hz(self):
        # m8: ≤ 1.5× cat on two CPUs; the standard output on one CPU ≥ 3× sox on one.
        def verdicts(tobrino, cat, standard, sox):
            m = measurements(
                [
                    (1, "m8", "mix", "tobrino", tobrino),
                    (1, "m8", "any", "cat", cat),
                    (1, "m8", "any", "standard-one", standard),
                    (1, "m8", "any", "sox-one", sox),
                ]
            )
            found = {t.measure: t.verdict.state for t in judging.targets(m, {})}
            return (found["tobrino ÷ `cat` on m8"], found["sox ÷ `tobrino --standard` on m8, one CPU"])

        self.assertEqual(verdicts(0.15, 0.1, 0.1, 0.301), ("met", "met"))
        self.assertEqual(verdicts(0.151, 0.1, 0.1, 0.299), ("not met", "not met"))

    def test_the_targets_state_the_bounds_they_judge(self):
        m = measurements(
            [(1, "s44", "mix", "tobrino", 0.1), (1, "s44", "mix", "sox", 2.5), (1, "s44", "mix", "ffmpeg", 1.79)]
        )
        found = {t.measure: (t.bound, t.verdict.state) for t in judging.targets(m, {})}
        self.assertEqual(found["sox ÷ tobrino"], ("≥ 25×", "met"))
        self.assertEqual(found["ffmpeg ÷ tobrino"], ("≥ 18×", "not met"))
        self.assertEqual(found["sox ÷ `tobrino --standard`"], ("≥ 10×", "not measured"))

    def test_the_memory_figure_is_the_highest_peak(self):
        rows = [
            (1, "s44", "mix", "tobrino", 1.0, 30000),
            (1, "s44", "keep", "tobrino", 1.0, 20000),
            (1, "s44-3h", "mix", "tobrino", 1.0, 32692),
            (1, "s44-3h", "keep", "tobrino", 1.0, 30000),
        ]
        verdict = judging.memory_within_limit(measurements(rows), ["s44", "s44-3h"])
        self.assertEqual(verdict.state, "met")
        self.assertEqual(verdict.value, "tobrino s44-3h mix on 32 MiB")
        # A case over the limit is the figure.
        rows[1] = (1, "s44", "keep", "tobrino", 1.0, 40000)
        verdict = judging.memory_within_limit(measurements(rows), ["s44", "s44-3h"])
        self.assertEqual(verdict.state, "not met")
        self.assertEqual(verdict.value, "tobrino s44 mix off 39 MiB")


if __name__ == "__main__":
    unittest.main()
