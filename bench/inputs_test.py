#!/usr/bin/env python3
"""tools/make_wav as the benchmark takes its inputs from it: what it says it
made is what the file holds (read back by Python's own wave module, the RF64
header byte for byte), a sparse file takes no room, and a file it refuses or
cannot write is not left behind and not described.

    python3 -B bench/inputs_test.py BUILD/tools/make_wav
"""

import json
import os
import struct
import subprocess
import sys
import tempfile
import unittest
import wave

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import figures  # noqa: E402

MAKE_WAV = sys.argv.pop(1) if len(sys.argv) > 1 else None


@unittest.skipIf(MAKE_WAV is None, "needs the path of make_wav")
class MakeWavTest(unittest.TestCase):
    def make(self, folder, *args):
        out = os.path.join(folder, "x.wav")
        done = subprocess.run([MAKE_WAV, *args, out], stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        return out, done

    def test_what_it_says_it_made_is_what_the_file_holds(self):
        cases = [
            # arguments, channels, rate, bits, frames
            ([], 2, 44100, 16, 88200),
            (["--rate", "11025", "--bits", "8", "--channels", "2", "--seconds", "3"], 2, 11025, 8, 33075),
            (["--rate", "96000", "--bits", "24", "--channels", "6", "--seconds", "0.5"], 6, 96000, 24, 48000),
            (["--rate", "8000", "--channels", "1", "--seconds", "1", "--signal", "voice"], 1, 8000, 16, 8000),
            (["--rate", "7", "--channels", "3", "--seconds", "0"], 3, 7, 16, 0),
        ]
        for args, channels, rate, bits, frames in cases:
            with self.subTest(args=args), tempfile.TemporaryDirectory() as folder:
                out, done = self.make(folder, *args)
                self.assertEqual(done.returncode, 0, done.stderr)
                said = json.loads(done.stdout)
                self.assertEqual(said["file"], out)
                self.assertEqual(said["container"], "RIFF")
                self.assertEqual(said["data_bytes"], frames * channels * bits // 8)
                self.assertEqual(figures.read_description(done.stdout, out), figures.Wave(channels, rate, bits, frames))
                with wave.open(out, "rb") as w:
                    self.assertEqual(
                        (w.getnchannels(), w.getframerate(), 8 * w.getsampwidth(), w.getnframes()),
                        (channels, rate, bits, frames),
                    )
                self.assertEqual(os.path.getsize(out), 44 + said["data_bytes"])

    def test_a_sparse_rf64_file_past_4_gib_takes_no_room(self):
        with tempfile.TemporaryDirectory() as folder:
            out, done = self.make(folder, "--rate", "44100", "--channels", "2", "--seconds", "43200", "--rf64", "--sparse")
            self.assertEqual(done.returncode, 0, done.stderr)
            frames = 43200 * 44100
            size = frames * 4
            said = json.loads(done.stdout)
            self.assertEqual(figures.read_description(done.stdout, out), figures.Wave(2, 44100, 16, frames))
            self.assertEqual((said["container"], said["signal"], said["sparse"]), ("RF64", "silence", True))
            ds64 = b"ds64" + struct.pack("<IQQQI", 28, 0, size, frames, 0)
            fmt = b"fmt " + struct.pack("<IHHIIHH", 16, 1, 2, 44100, 44100 * 4, 4, 16)
            head = b"RF64\xff\xff\xff\xffWAVE" + ds64 + fmt + b"data\xff\xff\xff\xff"
            with open(out, "rb") as f:
                self.assertEqual(f.read(len(head) + 4096), head + bytes(4096))
            stat = os.stat(out)
            self.assertEqual(stat.st_size, len(head) + size)
            self.assertLess(stat.st_blocks * 512, 1 << 20)

    def test_what_it_refuses_or_cannot_write_is_neither_left_nor_described(self):
        with tempfile.TemporaryDirectory() as folder:
            cases = [
                # arguments, status, what it says
                (["--bits", "8", "--sparse"], 2, "silence at 16 and 24 bits only"),
                (["--seconds", "30000"], 2, "do not fit in a RIFF file: use --rf64"),
                (["--bits", "12"], 2, "usage: make_wav"),
            ]
            for args, status, told in cases:
                with self.subTest(args=args):
                    out, done = self.make(folder, *args)
                    self.assertEqual(done.returncode, status)
                    self.assertIn(told, done.stderr)
                    self.assertEqual(done.stdout, "")
                    self.assertFalse(os.path.exists(out))
            missing = os.path.join(folder, "no such folder", "x.wav")
            done = subprocess.run([MAKE_WAV, missing], stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
            self.assertEqual((done.returncode, done.stdout), (1, ""))
            self.assertIn(missing, done.stderr)


if __name__ == "__main__":
    unittest.main()
