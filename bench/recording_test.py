#!/usr/bin/env python3
"""The report recorded into the repository's files: the block between the
README's markers replaced and nothing else, markers that are missing,
doubled or out of order refused, both files written or neither.

    python3 -B bench/recording_test.py
"""

import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import figures  # noqa: E402
import recording  # noqa: E402
import rendering  # noqa: E402
import report  # noqa: E402
from fixtures import STAMPED, make_scratch, read, write  # noqa: E402


README = "# Title\n\nText before.\n\n{begin}\nold figures\nmore old figures\n{end}\n\nText after.\n"



class RecordTest(unittest.TestCase):
    def readme(self, begin=recording.README_BEGIN, end=recording.README_END):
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
                once = recording.replace_block(self.readme(), block)
                self.assertEqual(once, expected)
                self.assertEqual(recording.replace_block(once, block), once)

    def test_markers_missing_doubled_or_reversed_are_refused(self):
        begin, end = recording.README_BEGIN, recording.README_END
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
                recording.replace_block(text, ["x"])

    def make_root(self, root, readme):
        os.mkdir(os.path.join(root, "bench"))
        write(root, "README.md", readme)
        write(os.path.join(root, "bench"), "results.md", "earlier results\n")

    def test_record_writes_the_report_and_the_readmes_block(self):
        with tempfile.TemporaryDirectory() as folder, tempfile.TemporaryDirectory() as root:
            make_scratch(folder, STAMPED)
            self.make_root(root, self.readme())
            bench = figures.load(folder)
            recording.record(root, bench)
            results = read(os.path.join(root, "bench", "results.md"))
            readme = read(os.path.join(root, "README.md"))
            self.assertEqual(results, rendering.render(bench))
            self.assertEqual(readme, recording.replace_block(self.readme(), rendering.headline_block(bench)))
            self.assertTrue(readme.startswith("# Title\n\nText before.\n\n" + recording.README_BEGIN + "\nMeasured on"))
            self.assertTrue(readme.endswith(recording.README_END + "\n\nText after.\n"))
            self.assertEqual(sorted(os.listdir(root)), ["README.md", "bench"])

    def test_a_readme_without_its_markers_leaves_both_files_as_they_were(self):
        with tempfile.TemporaryDirectory() as folder, tempfile.TemporaryDirectory() as root:
            make_scratch(folder, STAMPED)
            broken = self.readme(end="")
            self.make_root(root, broken)
            with self.assertRaises(ValueError):
                recording.record(root, figures.load(folder))
            self.assertEqual(read(os.path.join(root, "README.md")), broken)
            self.assertEqual(read(os.path.join(root, "bench", "results.md")), "earlier results\n")
            self.assertEqual(report.main(["report.py", "--record", root, folder]), 1)
            self.assertEqual(report.main(["report.py", "--check", root]), 1)
            write(root, "README.md", self.readme())
            self.assertEqual(report.main(["report.py", "--check", root]), 0)


if __name__ == "__main__":
    unittest.main()
