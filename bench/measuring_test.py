#!/usr/bin/env python3
"""The measuring's own logic on made-up inputs: the jobs of a round from the
table of commands, the commands that cannot run here, the inputs made again
only when make_wav or its arguments change, perf's report read into
threads.tsv, and the two least busy CPUs.

    python3 -B bench/measuring_test.py
"""

import os
import stat
import sys
import tempfile
import textwrap
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import figures  # noqa: E402
import machine  # noqa: E402
import measuring  # noqa: E402
from fixtures import description, read, write  # noqa: E402


def places(scratch="/s p", wine=False):
    return measuring.Places(scratch, scratch + "/out", (lambda path: "Z:" + path.replace("/", "\\")) if wine else (lambda _: ""))


class JobsTest(unittest.TestCase):
    def jobs(self, inputs, channels, **kw):
        return measuring.jobs(measuring.COMMANDS, inputs, channels, places(**kw))

    def test_every_command_on_its_inputs_in_order(self):
        found = [(j.input, j.mode, j.command) for j in self.jobs(["s44", "s44-1s"], {"s44": 2, "s44-1s": 2})]
        hour_mix = ["tobrino", "sox", "ffmpeg", "cat", "replace", "pipe", "tobrino-all", "standard", "wine"]
        hour_keep = [c for c in hour_mix if c != "cat"]  # cat runs once, serving both modes
        expected = [("s44", "any" if c == "cat" else "mix", c) for c in hour_mix]
        expected += [("s44", "keep", c) for c in hour_keep]
        expected += [("s44-1s", mode, c) for mode in ("mix", "keep") for c in ("tobrino", "replace", "wine")]
        self.assertEqual(found, expected)

    def test_the_words_of_each_line_filled_in(self):
        jobs = {(j.input, j.mode, j.command): j for j in self.jobs(["s44", "m48"], {"s44": 2, "m48": 1}, wine=True)}
        cases = [
            # a new file each run, of the job's own; `replace` writes beside the input
            (("s44", "mix", "tobrino"), ("/s p/bin-mix/tobrino", "-o", "/s p/out/tobrino-s44-mix.au", "/s p/s44.wav")),
            (("s44", "keep", "replace"), ("/s p/bin-keep/tobrino", "/s p/s44.wav")),
            # the mix makes one channel of two; without it the peers keep both
            (("s44", "mix", "sox"), ("sox", "/s p/s44.wav", "-r", "8000", "-c", "1", "-e", "u-law", "/s p/out/sox.au")),
            (("s44", "keep", "sox"), ("sox", "/s p/s44.wav", "-r", "8000", "-c", "2", "-e", "u-law", "/s p/out/sox.au")),
            (
                ("m48", "mix", "ffmpeg"),
                ("ffmpeg", "-nostdin", "-v", "error", "-y", "-i", "/s p/m48.wav", "-ar", "8000", "-ac", "1")
                + ("-c:a", "pcm_mulaw", "/s p/out/ffmpeg.au"),
            ),
            (("s44", "any", "cat"), ("cat", "/s p/s44.wav")),
            (
                ("s44", "keep", "pipe"),
                ("sh", "-c", 'cat "$1" | "$2" -o "$3" -', "pipe", "/s p/s44.wav", "/s p/bin-keep/tobrino")
                + ("/s p/out/pipe-s44-keep.au",),
            ),
            (
                ("m48", "keep", "standard"),
                ("/s p/bin-keep/tobrino", "--standard", "-o", "/s p/out/standard-m48-keep.au", "/s p/m48.wav"),
            ),
            (("m48", "mix", "wine"), ("wine", "/s p/win-mix/tobrino.exe", "Z:\\s p\\m48.wav")),
        ]
        for key, argv in cases:
            with self.subTest(key):
                self.assertEqual(jobs[key].argv, argv)
        self.assertTrue(jobs[("s44", "mix", "sox")].pinned)
        self.assertFalse(jobs[("s44", "mix", "tobrino-all")].pinned)
        # The files a run writes anew are removed before it; the others are not.
        self.assertEqual(jobs[("s44", "mix", "tobrino")].fresh, ("/s p/out/tobrino-s44-mix.au",))
        self.assertEqual(jobs[("s44", "mix", "replace")].fresh, ())
        self.assertEqual(jobs[("s44", "mix", "sox")].fresh, ())

    def test_one_cpu_and_a_new_file_each_run(self):
        jobs = {(j.input, j.command): j for j in self.jobs(["m8"], {"m8": 1})}
        one = jobs[("m8", "standard-one")]
        self.assertTrue(one.pinned and one.one_cpu)
        self.assertTrue(jobs[("m8", "sox-one")].one_cpu)
        self.assertFalse(jobs[("m8", "tobrino")].one_cpu)
        with tempfile.TemporaryDirectory() as tmp:
            new = os.path.join(tmp, "new.au")
            write(tmp, "new.au", "the last run's")
            ran = []
            rounds = measuring.Rounds([], "3,5", places(tmp))
            original = measuring.measure
            try:
                measuring.measure = lambda argv, pinning, tmp_, tries=1: ran.append(
                    (pinning, os.path.exists(new))
                ) or figures.Sample(0.1, 1, 0.1)
                rounds.run(measuring.Job("m8", "any", "standard-one", True, ("x",), True, (new,)))
                rounds.run(measuring.Job("m8", "mix", "tobrino", True, ("x",)))
            finally:
                measuring.measure = original
            self.assertEqual(ran, [(["taskset", "-c", "3"], False), (["taskset", "-c", "3,5"], False)])

    def test_a_batch_runs_on_its_folder_its_outputs_new_where_said(self):
        jobs = {(j.input, j.mode, j.command): j for j in self.jobs(["b40", "b1000"], {"b40": 2, "b1000": 2})}
        self.assertEqual(
            sorted({(name, command) for name, _, command in jobs}),
            [("b1000", "batch"), ("b1000", "batch-replace"), ("b1000", "cat-all"), ("b40", "batch"), ("b40", "xargs")],
        )
        self.assertEqual(jobs[("b40", "keep", "batch")].argv, ("/s p/bin-keep/tobrino", "/s p/b40"))
        self.assertEqual(
            jobs[("b40", "mix", "xargs")].argv,
            ("sh", "-c", 'cd "$1" && ls *.wav | xargs -P"$(nproc)" -n1 "$2"', "xargs", "/s p/b40", "/s p/bin-mix/tobrino"),
        )
        self.assertEqual(
            jobs[("b1000", "any", "cat-all")].argv, ("sh", "-c", 'cat "$1"/*.wav > /dev/null', "cat-all", "/s p/b1000")
        )
        # New AU files for batch and xargs; batch-replace finds them there.
        self.assertEqual(jobs[("b40", "mix", "batch")].new_outputs_in, "/s p/b40")
        self.assertEqual(jobs[("b40", "mix", "xargs")].new_outputs_in, "/s p/b40")
        self.assertEqual(jobs[("b1000", "mix", "batch-replace")].new_outputs_in, "")
        self.assertEqual(jobs[("b1000", "any", "cat-all")].new_outputs_in, "")
        self.assertFalse(any(j.pinned for j in jobs.values()))

    def test_commands_that_cannot_run_here_are_left_out_and_said(self):
        cases = [
            (True, {"sox", "ffmpeg", "cat", "sh", "wine"}, [], []),
            (False, {"sox", "ffmpeg", "cat", "sh", "wine"}, ["wine"], []),
            (
                True,
                {"cat", "sh", "wine"},
                ["sox", "ffmpeg", "sox-one"],
                ["sox (no sox)", "ffmpeg (no ffmpeg)", "sox-one (no sox)"],
            ),
        ]
        for have_wine, programs, left_out, said in cases:
            with self.subTest(have_wine=have_wine, programs=programs):
                kept, skipped = measuring.runnable(measuring.COMMANDS, have_wine, programs.__contains__)
                names = [c.name for c in measuring.COMMANDS if c.name not in left_out]
                self.assertEqual([c.name for c in kept], names)
                self.assertEqual(skipped, said)


class InputsTest(unittest.TestCase):
    """make_inputs with a stand-in for make_wav that counts its runs."""

    def make_wav(self, folder, version):
        path = os.path.join(folder, "make_wav")
        write(
            folder,
            "make_wav",
            textwrap.dedent(
                f"""\
                #!/bin/sh
                # {version}
                for last; do :; done
                echo run >>"{folder}/runs"
                printf 'RIFF' >"$last"
                printf '%s\\n' '{description(2, 8000, 16, 10)}'
                """
            ),
        )
        os.chmod(path, os.stat(path).st_mode | stat.S_IEXEC)
        return path

    def test_an_input_is_made_again_only_when_its_maker_or_arguments_change(self):
        with tempfile.TemporaryDirectory() as tools, tempfile.TemporaryDirectory() as scratch:
            said = []

            def runs():
                return read(os.path.join(tools, "runs")).count("run")

            make_wav = self.make_wav(tools, "one")
            inputs = [("a", "--seconds 1"), ("b", "--seconds 2")]
            measuring.make_inputs(make_wav, scratch, inputs, said.append)
            self.assertEqual(runs(), 2)
            self.assertEqual(read(os.path.join(scratch, "inputs.tsv")), "a\ta.json\nb\tb.json\n")
            self.assertEqual(figures.load(scratch).waves["b"], figures.Wave(2, 8000, 16, 10))
            measuring.make_inputs(make_wav, scratch, inputs, said.append)
            self.assertEqual(runs(), 2)
            measuring.make_inputs(make_wav, scratch, [("a", "--seconds 1"), ("b", "--seconds 3")], said.append)
            self.assertEqual(runs(), 3)
            self.assertEqual(said[-1], "== making b.wav (--seconds 3)")
            make_wav = self.make_wav(tools, "two")
            measuring.make_inputs(make_wav, scratch, [("a", "--seconds 1")], said.append)
            self.assertEqual(runs(), 4)
            self.assertEqual(read(os.path.join(scratch, "inputs.tsv")), "a\ta.json\n")
            os.remove(os.path.join(scratch, "a.json"))
            measuring.make_inputs(make_wav, scratch, [("a", "--seconds 1")], said.append)
            self.assertEqual(runs(), 5)

    def test_a_batch_is_a_folder_of_copies_made_again_only_when_its_count_changes(self):
        with tempfile.TemporaryDirectory() as tools, tempfile.TemporaryDirectory() as scratch:
            make_wav = self.make_wav(tools, "one")
            said = []
            measuring.make_inputs(make_wav, scratch, [("a", "")], said.append, [("b3", 3, "--seconds 1")])
            folder = os.path.join(scratch, "b3")
            self.assertEqual(sorted(os.listdir(folder)), ["b3-1.wav", "b3-2.wav", "b3-3.wav"])
            self.assertEqual(read(os.path.join(folder, "b3-3.wav")), "RIFF")
            self.assertEqual(read(os.path.join(scratch, "inputs.tsv")), "b3\tb3.json\na\ta.json\n")
            self.assertEqual(figures.load(scratch).waves["b3"], figures.Wave(2, 8000, 16, 10, 3))
            self.assertEqual(read(os.path.join(tools, "runs")).count("run"), 2)
            measuring.make_inputs(make_wav, scratch, [], said.append, [("b3", 3, "--seconds 1")])
            self.assertEqual(read(os.path.join(tools, "runs")).count("run"), 2)
            measuring.make_inputs(make_wav, scratch, [], said.append, [("b3", 2, "--seconds 1")])
            self.assertEqual(sorted(os.listdir(folder)), ["b3-1.wav", "b3-2.wav"])
            self.assertEqual(said[-1], "== making b3/, 2 files (--seconds 1)")

    def test_a_runs_new_outputs_are_the_folders_au_files_alone(self):
        with tempfile.TemporaryDirectory() as folder:
            for name in ("x-1.wav", "x-1.au", "x [2].au", "notes.txt"):
                write(folder, name, "")
            measuring.remove_outputs(folder)
            self.assertEqual(sorted(os.listdir(folder)), ["notes.txt", "x-1.wav"])

    def test_a_maker_that_fails_or_says_nothing_leaves_no_stamp(self):
        with tempfile.TemporaryDirectory() as tools, tempfile.TemporaryDirectory() as scratch:
            for script in ("#!/bin/sh\nexit 3\n", "#!/bin/sh\nexit 0\n"):
                with self.subTest(script=script):
                    write(tools, "make_wav", script)
                    os.chmod(os.path.join(tools, "make_wav"), 0o755)
                    with self.assertRaises((measuring.Failed, ValueError)):
                        measuring.make_inputs(os.path.join(tools, "make_wav"), scratch, [("a", "")], lambda _: None)
                    self.assertFalse(os.path.exists(os.path.join(scratch, "a.stamp")))


PERF_BY_THREAD = """\
# Samples: 38  of event 'cpu-clock:ppp'
#
# Overhead      Pid:Command
# ........  ...............
#
    42.11%    30965:tobrino
    31.58%    30964:cat    

#
"""

PERF_BY_FUNCTION = """\
# Overhead      Pid:Command  Symbol
# ........  ...............  .......
#
    10.53%    30964:cat      [k] _copy_from_iter
     5.26%    30965:tobrino  [.] tobrino::(anonymous namespace)::BytesAvx512
     2.63%    30962:sh       [k] __zap_vma_range
"""


class PerfTest(unittest.TestCase):
    def test_threads_and_the_functions_most_sampled(self):
        self.assertEqual(
            measuring.perf_rows("pipe", "thread", PERF_BY_THREAD),
            ["pipe\tthread\t42.11%\t30965:tobrino\n", "pipe\tthread\t31.58%\t30964:cat\n"],
        )
        self.assertEqual(
            measuring.perf_rows("pipe", "function", PERF_BY_FUNCTION, 2),
            [
                "pipe\tfunction\t10.53%\t30964:cat [k] _copy_from_iter\n",
                "pipe\tfunction\t5.26%\t30965:tobrino [.] tobrino::(anonymous namespace)::BytesAvx512\n",
            ],
        )
        self.assertEqual(measuring.perf_rows("pipe", "thread", "# nothing sampled\n"), [])


class CpusTest(unittest.TestCase):
    def test_the_two_least_busy_by_their_busy_time(self):
        # user nice system idle iowait irq softirq steal: idle and iowait are not busy
        before = "cpu0 100 0 0 0 0 0 0 0\ncpu1 100 0 0 0 0 0 0 0\ncpu2 100 0 0 0 0 0 0 0\ncpu3 0 0 0 0 0 0 0 0\n"
        after = "cpu0 150 0 0 900 0 0 0 0\ncpu1 110 0 5 0 900 0 0 0\ncpu2 100 0 0 0 0 0 0 30\ncpu3 0 0 0 0 0 40 0 0\n"
        busy = machine.busy_jiffies(before, after)
        self.assertEqual(busy, {0: 50, 1: 15, 2: 30, 3: 40})
        self.assertEqual(machine.least_busy(busy), "1,2")
        self.assertEqual(machine.least_busy({7: 0, 3: 0, 12: 0}), "3,7")


if __name__ == "__main__":
    unittest.main()
