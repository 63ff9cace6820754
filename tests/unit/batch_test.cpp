// Several files in one run: each converted as a single file is, one after
// another, the end of the program once, after the last.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>

#include "conversion/run.h"
#include "tests/support/expected_texts.h"
#include "tests/support/fake_platform.h"
#include "tests/support/wav_builder.h"

namespace tobrino::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;
using ::testing::UnorderedElementsAre;

const std::string kFinished = expected::kFinished;
// The finish message of a batch some of whose files were not written.
const std::string kFinishedOneOfTwo = kFinished + expected::kOneOfTwoNotWritten;
const std::string kFinishedTwoOfFour = kFinished + expected::kTwoOfFourNotWritten;
const std::string kAbort = expected::kAbortQuestion;
const std::string kExists = expected::kExistsSuffix;
const std::string kNotFound = expected::kNotFoundSuffix;
const std::string kNotWave = expected::kNotWave;
const std::string kSameOutput = expected::kSameOutputSuffix;
// The frame's inside painted over where an earlier file's bar stands.
const std::string kErase = "erase 1,1,288,24";

// Mono 16-bit audio, a ramp of `step` per frame. The product is cut to 16 bits, so a long ramp
// wraps round instead of clipping: with step -11, frame 3000 gives -33000, stored as 32536.
std::string Tone(std::size_t frames, std::uint32_t rate, int step) {
  WavFields s;
  s.rate = rate;
  std::vector<std::int16_t> values(frames);
  for (std::size_t i = 0; i < frames; ++i) values[i] = static_cast<std::int16_t>(i * step);
  s.data = Samples16(values);
  return MakeWav(s);
}

// Rate, length and slope all differ, so output that went to the wrong file would fail the
// comparisons. Only kB exceeds 10000 frames, which gives it bar steps between 20 % and 80 % that
// the short files never show.
const std::string kA = Tone(300, 8000, 37);
const std::string kB = Tone(25000, 22050, -11);
const std::string kC = Tone(500, 44100, 5);

// A fake platform holding three input files, and the run made on it. Tests change files, settings
// and answers first and call Start last, because Start both builds the run and carries it through.
struct Batch {
  FakePlatform platform;
  RunSettings settings{0, 1, 0};
  // Declared last and so destroyed first, while the platform it was built on still exists. Null
  // until Start or the test itself creates it.
  std::unique_ptr<WindowsRun> run;

  Batch() {
    files()["a.wav"] = kA;
    files()["b c.wav"] = kB;
    files()["d.wav"] = kC;
  }
  void Start(const std::vector<std::string>& paths) {
    // The run is stored before the conversion begins, because the afterCall hooks reach through
    // `run` while ConvertFiles is still working.
    run = std::make_unique<WindowsRun>(platform, settings);
    run->ConvertFiles(paths);
  }
  // Inputs and outputs share this one map, keyed by exact path. Reading a result with at() throws
  // if the file was never written, so a missing output fails the test.
  std::map<std::string, std::string>& files() { return platform.files.files; }
  // The expected sequences hold no bar calls; tests that care about the bar look at platform.calls
  // itself.
  std::vector<std::string> Calls() { return WithoutBars(platform.calls); }
};

// What a run of the one file writes.
std::string Single(const std::string& wav) {
  // A fresh platform with the default settings, so nothing from the calling test leaks in. The
  // input is always named x.wav, so an equal result also shows that the AU bytes do not depend on
  // the file's name.
  Batch b;
  b.files()["x.wav"] = wav;
  b.Start({"x.wav"});
  return b.files().at("x.au");
}

// The long file stands in the middle, so a hook waiting for "bar 0,0,127,25" fires in the second
// file, with one file done before it and one still to come.
const std::vector<std::string> kThree = {"a.wav", "b c.wav", "d.wav"};

TEST(Batch, ConvertsEveryFileAsASingleRunDoesAndEndsOnce) {
  Batch b;
  b.Start(kThree);
  EXPECT_TRUE(b.files().at("a.au") == Single(kA));
  EXPECT_TRUE(b.files().at("b c.au") == Single(kB));
  EXPECT_TRUE(b.files().at("d.au") == Single(kC));
  EXPECT_THAT(b.Calls(),
              ElementsAre("position 0x100 1/3 a.wav", "surface 0x200", "pause 100",
                          "release 0x200 0x300", "position 0x100 2/3 b c.wav", "surface 0x200",
                          kErase, "pause 100", "release 0x200 0x300", "position 0x100 3/3 d.wav",
                          "surface 0x200", kErase, "pause 100", "release 0x200 0x300", "hide 0x100",
                          Box(0x0, kFinished), "end 0x100"));
  // The bar starts again at each file, in a frame emptied of the last one's:
  // 20 %, its milestones, 80 %, 100 %.
  EXPECT_THAT(CallsStartingWith(b.platform.calls, "bar "),
              ElementsAreArray(std::vector<std::string>{
                  "bar 0,0,57,25", "bar 0,0,57,25", "bar 0,0,231,25", "bar 0,0,289,25",  // a
                  "bar 0,0,57,25", "bar 0,0,57,25", "bar 0,0,127,25", "bar 0,0,196,25",  // b
                  "bar 0,0,231,25", "bar 0,0,289,25",                                    // b
                  "bar 0,0,57,25", "bar 0,0,57,25", "bar 0,0,231,25", "bar 0,0,289,25",  // d
              }));
  EXPECT_EQ(b.run->ending, RunEnding::kFinished);
  ASSERT_EQ(b.run->results.size(), 3u);
  for (const FileResult& r : b.run->results) EXPECT_EQ(r.ending, RunEnding::kFinished) << r.path;
  EXPECT_EQ(b.run->results[1].written, "b c.au");
  EXPECT_EQ(b.platform.endCount, 1);
  EXPECT_EQ(b.platform.files.openSources, 0);  // every input is closed
}

TEST(Batch, EachFilesBarStartsInAFrameEmptiedOfTheLastOnes) {
  // The window's repaint draws no bar from the moment the frame is emptied
  // until the next file's first one.
  Batch b;
  b.platform.frame = FrameRect{2, 3, 102, 30};
  std::vector<std::int32_t> repaintWidths;
  b.platform.afterCall = [&](const std::string& call) {
    if (call.rfind("erase ", 0) == 0) repaintWidths.push_back(b.run->host.ProgressWidth.load());
  };
  b.Start({"a.wav", "missing.wav", "d.wav"});
  const std::vector<std::string> calls = b.platform.calls;
  // Inside the frame's own edges, once the file before had drawn a bar: not
  // before the first file, nor again after a file that drew none.
  EXPECT_THAT(CallsStartingWith(calls, "erase "), ElementsAre("erase 3,4,101,29"));
  EXPECT_THAT(repaintWidths, ElementsAre(0));
  const auto erase = std::find(calls.begin(), calls.end(), "erase 3,4,101,29");
  ASSERT_NE(erase, calls.end());
  EXPECT_EQ(*(erase - 1), "surface 0x200");
  EXPECT_EQ(*(erase - 2), "position 0x100 2/3 missing.wav");
  EXPECT_EQ(calls.back(), "end 0x100");
  EXPECT_EQ(b.run->host.ProgressWidth.load(), 102);  // the last file's full bar
}

TEST(Batch, ARefusedFileIsToldAndTheRestGoOn) {
  Batch b;
  b.files()["bad.wav"] = "not a wave file at all, but long enough to read a header";
  b.Start({"a.wav", "missing.wav", "bad.wav", "d.wav"});
  EXPECT_THAT(b.Calls(), ElementsAre("position 0x100 1/4 a.wav", "surface 0x200", "pause 100",
                                     "release 0x200 0x300", "position 0x100 2/4 missing.wav",
                                     "surface 0x200", kErase, Box(0x30, "missing.wav" + kNotFound),
                                     "release 0x200 0x300", "position 0x100 3/4 bad.wav",
                                     Box(0x30, "bad.wav\n" + kNotWave), "position 0x100 4/4 d.wav",
                                     "surface 0x200", "pause 100", "release 0x200 0x300",
                                     "hide 0x100", Box(0x0, kFinishedTwoOfFour), "end 0x100"));
  EXPECT_TRUE(b.files().at("d.au") == Single(kC));
  EXPECT_EQ(b.run->results[1].ending, RunEnding::kLoadFailed);
  EXPECT_EQ(b.run->results[1].refusal, Refusal::kNotFound);
  EXPECT_EQ(b.run->results[2].refusal, Refusal::kNotWave);
}

TEST(Batch, TheFinishMessageComesOnlyWhenAFileWasWritten) {
  // The last file refused after one was written: the window still hides and
  // the end is announced.
  Batch written;
  written.Start({"a.wav", "missing.wav"});
  EXPECT_THAT(written.Calls(),
              ElementsAre("position 0x100 1/2 a.wav", "surface 0x200", "pause 100",
                          "release 0x200 0x300", "position 0x100 2/2 missing.wav", "surface 0x200",
                          kErase, Box(0x30, "missing.wav" + kNotFound), "release 0x200 0x300",
                          "hide 0x100", Box(0x0, kFinishedOneOfTwo), "end 0x100"));
  EXPECT_EQ(written.run->ending, RunEnding::kFinished);

  // None written: the window stays, nothing is announced.
  Batch none;
  none.Start({"missing.wav", "gone.wav"});
  EXPECT_THAT(
      none.Calls(),
      ElementsAre("position 0x100 1/2 missing.wav", Box(0x30, "missing.wav" + kNotFound),
                  "position 0x100 2/2 gone.wav", Box(0x30, "gone.wav" + kNotFound), "end 0x100"));
  EXPECT_EQ(none.run->ending, RunEnding::kLoadFailed);
}

TEST(Batch, CancelAtOneFilesQuestionSkipsItOnly) {
  Batch b;
  b.settings.WarnOverWrite = 1;
  b.files()["b c.au"] = "the user's file";
  b.platform.answers = {box::kIdCancel};
  b.Start(kThree);
  EXPECT_THAT(b.Calls(),
              ElementsAre("position 0x100 1/3 a.wav", "surface 0x200", "pause 100",
                          "release 0x200 0x300", "position 0x100 2/3 b c.wav", "surface 0x200",
                          kErase, Box(0x33, "b c.au" + kExists), "release 0x200 0x300",
                          "position 0x100 3/3 d.wav", "surface 0x200", kErase, "pause 100",
                          "release 0x200 0x300", "hide 0x100", Box(0x0, kFinished), "end 0x100"));
  EXPECT_EQ(b.files().at("b c.au"), "the user's file");
  EXPECT_TRUE(b.files().at("a.au") == Single(kA));
  EXPECT_TRUE(b.files().at("d.au") == Single(kC));
  EXPECT_EQ(b.run->results[1].ending, RunEnding::kKept);  // at the user's request

  // A cancelled Save As skips its file the same way.
  Batch saveAs;
  saveAs.platform.files.writeLocked.insert("a.au");
  saveAs.platform.saveNames = {std::nullopt};
  saveAs.Start({"a.wav", "d.wav"});
  EXPECT_EQ(saveAs.files().count("a.au"), 0u);
  EXPECT_TRUE(saveAs.files().at("d.au") == Single(kC));
  EXPECT_EQ(saveAs.run->ending, RunEnding::kFinished);
}

TEST(Batch, YesToTheAbortQuestionStopsTheBatch) {
  Batch b;
  b.platform.afterCall = [&](const std::string& call) {
    if (call == "bar 0,0,127,25") b.run->stopRequested.store(true);  // in the second file
  };
  b.platform.answers = {box::kIdYes};
  b.Start(kThree);
  EXPECT_THAT(b.Calls(), ElementsAre("position 0x100 1/3 a.wav", "surface 0x200", "pause 100",
                                     "release 0x200 0x300", "position 0x100 2/3 b c.wav",
                                     "surface 0x200", kErase, Box(0x4, "b c.wav\n" + kAbort),
                                     "end 0x100", "release 0x200 0x300"));
  EXPECT_TRUE(b.files().at("a.au") == Single(kA));  // kept
  EXPECT_EQ(b.files().count("b c.au"), 0u);
  EXPECT_EQ(b.files().count("d.au"), 0u);
  // The third file may have been converted ahead of its turn: it is never
  // named, and its pending file is gone with the others.
  EXPECT_THAT(CallsStartingWith(b.platform.files.log, "place d.au"), IsEmpty());
  EXPECT_EQ(b.platform.files.pending, 0);
  EXPECT_EQ(b.run->ending, RunEnding::kAborted);
  EXPECT_EQ(b.run->results.size(), 2u);
}

TEST(Batch, AnAbortRequestWhileSavingIsAskedInTheNextFile) {
  Batch b;
  b.platform.afterCall = [&](const std::string& call) {
    if (call == "bar 0,0,231,25" && b.run->results.empty()) b.run->stopRequested.store(true);
  };
  b.platform.answers = {box::kIdNo};
  b.Start({"a.wav", "d.wav"});
  // The first file saves as if nothing had been asked; the question comes
  // after the second file's first frame.
  const auto& calls = b.platform.calls;
  const auto question = std::find(calls.begin(), calls.end(), Box(0x4, "d.wav\n" + kAbort));
  ASSERT_NE(question, calls.end());
  EXPECT_EQ(*(question - 3), "surface 0x200");
  EXPECT_EQ(*(question - 2), kErase);
  EXPECT_LT(std::find(calls.begin(), calls.end(), "position 0x100 2/2 d.wav"), question);
  EXPECT_TRUE(b.files().at("a.au") == Single(kA));
  EXPECT_TRUE(b.files().at("d.au") == Single(kC));
}

// The message boxes of a run, the finish message left out.
std::vector<std::string> Boxes(const std::vector<std::string>& calls) {
  std::vector<std::string> boxes;
  for (const std::string& c : CallsStartingWith(calls, "box ")) {
    if (c.rfind(Box(0x0, kFinished), 0) != 0) boxes.push_back(c);
  }
  return boxes;
}

TEST(Batch, EveryBoxOfSeveralFilesNamesItsFileAndOneFilesBoxesStayAsTheyAre) {
  const std::string longStem(1021, 'n');
  const struct {
    const char* what;
    std::string path;
    std::function<void(Batch&)> setUp;
    std::string single;  // the box of the file alone
    std::string batch;   // the box of the file after another one
    std::uint32_t style;
  } cases[] = {
      {"missing", "gone.wav", [](Batch&) {}, "gone.wav" + kNotFound, "gone.wav" + kNotFound, 0x30},
      {"not a wave file", "bad.wav", [](Batch& b) { b.files()["bad.wav"] = std::string(100, 'x'); },
       kNotWave, "bad.wav\n" + kNotWave, 0x30},
      {"too short", "short.wav", [](Batch& b) { b.files()["short.wav"] = "RIFF"; },
       expected::kCannotRead, "short.wav\n" + std::string(expected::kCannotRead), 0x30},
      {"unreadable", "locked.wav",
       [](Batch& b) {
         b.files()["locked.wav"] = kA;
         b.platform.files.unreadable.insert("locked.wav");
       },
       expected::kCannotRead, "locked.wav\n" + std::string(expected::kCannotRead), 0x30},
      {"unsupported", "zero.wav",
       [](Batch& b) {
         WavFields z;
         z.rate = 0;
         z.data = Samples16({1});
         b.files()["zero.wav"] = MakeWav(z);
       },
       expected::kUnsupported, "zero.wav\n" + std::string(expected::kUnsupported), 0x30},
      {"too large", "huge.wav",
       [](Batch& b) {
         WavFields h;
         h.rate = 1;
         h.bits = 8;
         h.data = std::string(300000, '\x80');
         b.files()["huge.wav"] = MakeWav(h);
       },
       expected::kOutOfMemory, "huge.wav\n" + std::string(expected::kOutOfMemory), 0x30},
      // The texts that begin with the path already.
      {"name too long", longStem + ".wav", [&](Batch& b) { b.files()[longStem + ".wav"] = kA; },
       longStem + ".wav" + expected::kNameTooLongSuffix,
       longStem + ".wav" + expected::kNameTooLongSuffix, 0x30},
      {"the AU file exists", "q.wav",
       [](Batch& b) {
         b.settings.WarnOverWrite = 1;
         b.files()["q.wav"] = kA;
         b.files()["q.au"] = "old";
       },
       "q.au" + kExists, "q.au" + kExists, 0x33},
      {"the AU file cannot be written", "w.wav",
       [](Batch& b) {
         b.files()["w.wav"] = kA;
         b.platform.files.writeLocked.insert("w.au");
         b.platform.saveNames = {std::nullopt};
       },
       "w.au" + std::string(expected::kAccessSuffix), "w.au" + std::string(expected::kAccessSuffix),
       0x30},
      // The question about stopping concerns the file in progress.
      {"stop?", "s.wav",
       [](Batch& b) {
         b.files()["s.wav"] = kB;
         b.platform.answers = {box::kIdNo};
         b.platform.afterCall = [&b](const std::string& call) {
           if (call == "bar 0,0,127,25") b.run->stopRequested.store(true);
         };
       },
       kAbort, "s.wav\n" + kAbort, 0x4},
  };
  for (const auto& c : cases) {
    Batch alone;
    c.setUp(alone);
    alone.Start({c.path});
    EXPECT_THAT(Boxes(alone.platform.calls), ElementsAre(Box(c.style, c.single))) << c.what;
    Batch several;
    c.setUp(several);
    several.Start({"a.wav", c.path});
    EXPECT_THAT(Boxes(several.platform.calls), ElementsAre(Box(c.style, c.batch))) << c.what;
    EXPECT_TRUE(several.files().at("a.au") == Single(kA)) << c.what;
  }
}

TEST(Batch, AFileCutShortIsToldInTheFinishMessage) {
  // cut.wav claims 12345 bytes beyond its end: it is converted as far as it
  // goes and named in the finish message, after the count; without the
  // message nothing tells it, and the run is the same.
  WavFields cut;
  cut.data = std::string(200, '\x10');
  cut.dataSize = 200 + 12345;
  for (const int message : {1, 0}) {
    Batch b;
    b.settings.Message = message;
    b.files()["cut.wav"] = MakeWav(cut);
    b.Start({"a.wav", "cut.wav", "missing.wav"});
    const std::vector<std::string> boxes = CallsStartingWith(b.platform.calls, "box ");
    ASSERT_FALSE(boxes.empty());
    const std::string finished = kFinished + expected::kOneOfThreeNotWritten +
                                 "\ncut.wav: " + expected::kCutShortBefore + "12345" +
                                 expected::kCutShortAfter;
    if (message) {
      EXPECT_EQ(boxes.back(), Box(0x0, finished));
    } else {
      EXPECT_EQ(boxes.back(), Box(0x30, "missing.wav" + kNotFound));
    }
    EXPECT_EQ(b.run->results[1].ending, RunEnding::kFinished);
    EXPECT_EQ(b.run->results[1].missingBytes, 12345u);
  }
}

TEST(Batch, AnOutputNameTakenInTheRunIsRefusedAndNothingIsWrittenOver) {
  // On Windows a.wav and A.WAV are one file, and so are their AU files.
  const OutputNameFn anyCase = [](const std::string& path) {
    std::string name = path;
    for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return name;
  };
  Batch b;
  b.settings.WarnOverWrite = 1;
  b.files()["A.WAV"] = kC;
  b.files()["rec/a.wav"] = kC;
  b.run = std::make_unique<WindowsRun>(b.platform, b.settings);
  b.run->outputName = anyCase;
  b.run->ConvertJobs({{"a.wav", {}}, {"A.WAV", {}}, {"d.wav", {}}, {"rec/a.wav", "a.au"}});
  EXPECT_THAT(b.Calls(),
              ElementsAre("position 0x100 1/4 a.wav", "surface 0x200", "pause 100",
                          "release 0x200 0x300", "position 0x100 2/4 A.WAV", "surface 0x200",
                          kErase, Box(0x30, "A.WAV" + kSameOutput), "release 0x200 0x300",
                          "position 0x100 3/4 d.wav", "surface 0x200", "pause 100",
                          "release 0x200 0x300", "position 0x100 4/4 rec/a.wav", "surface 0x200",
                          kErase, Box(0x30, "rec/a.wav" + kSameOutput), "release 0x200 0x300",
                          "hide 0x100", Box(0x0, kFinishedTwoOfFour), "end 0x100"));
  // No question about the file the run wrote itself, and the first one's
  // bytes stay; the refused ones are not even opened.
  EXPECT_TRUE(b.files().at("a.au") == Single(kA));
  EXPECT_EQ(b.files().count("A.au"), 0u);
  EXPECT_THAT(CallsStartingWith(b.platform.files.log, "open A.WAV"), IsEmpty());
  EXPECT_THAT(CallsStartingWith(b.platform.files.log, "open rec/a.wav"), IsEmpty());
  EXPECT_EQ(b.run->results[1].ending, RunEnding::kRefused);
  EXPECT_EQ(b.run->results[1].refusal, Refusal::kSameOutput);
  EXPECT_EQ(b.run->ending, RunEnding::kFinished);

  // A name chosen in Save As is taken too; the name that could not be
  // written is free again only for what the user chooses.
  Batch other;
  other.files()["b.wav"] = kB;
  other.platform.files.writeLocked.insert("a.au");
  other.platform.saveNames = {std::string("b.au")};
  other.Start({"a.wav", "b.wav"});
  EXPECT_TRUE(other.files().at("b.au") == Single(kA));
  EXPECT_THAT(Boxes(other.platform.calls),
              ElementsAre(Box(0x30, "a.au" + std::string(expected::kAccessSuffix)),
                          Box(0x30, "b.wav" + kSameOutput)));

  // Without a name of the platform's own, a path is its own name.
  Batch bytes;
  bytes.files()["A.WAV"] = kC;
  bytes.Start({"a.wav", "A.WAV"});
  EXPECT_TRUE(bytes.files().at("A.au") == Single(kC));
}

TEST(Batch, AJobRefusedBeforeItsTurnIsToldThenAndNeverOpened) {
  Batch b;
  b.run = std::make_unique<WindowsRun>(b.platform, b.settings);
  b.run->ConvertJobs({{"a.wav", {}},
                      {"C:\\rec\\*.mp3", {}, Refusal::kNotFound},
                      {"C:\\empty", {}, Refusal::kNoWaveFiles},
                      {"C:\\locked", {}, Refusal::kFolderUnreadable},
                      {"d.wav", {}}});
  EXPECT_THAT(
      Boxes(b.platform.calls),
      ElementsAre(Box(0x30, "C:\\rec\\*.mp3" + kNotFound),
                  Box(0x30, "C:\\empty" + std::string(expected::kNoWaveFilesSuffix)),
                  Box(0x30, "C:\\locked" + std::string(expected::kFolderUnreadableSuffix))));
  // Each WAV file once; d.wav may be opened ahead of a.wav's turn, by a
  // worker converting it side by side.
  EXPECT_THAT(CallsStartingWith(b.platform.files.log, "open "),
              UnorderedElementsAre("open a.wav", "open d.wav"));
  EXPECT_EQ(b.run->results[2].ending, RunEnding::kLoadFailed);
  EXPECT_EQ(b.run->ending, RunEnding::kFinished);
}

TEST(Batch, TheLongestOutputPathIsThePlatforms) {
  // The Windows program keeps to its name buffer; a platform may take more.
  const struct {
    // The limit counts the output path, stem plus ".au": 4092 + 3 = 4095 bytes still fits a limit
    // of 4095, and 4093 + 3 = 4096 does not. Stem 1021 is refused under kMaxOutputPath but written
    // under 4095.
    std::size_t limit;
    std::size_t stem;  // bytes before ".wav"
    bool written;
  } cases[] = {
      {kMaxOutputPath, 1020, true}, {kMaxOutputPath, 1021, false}, {4095, 1021, true},
      {4095, 4092, true},           {4095, 4093, false},
  };
  for (const auto& c : cases) {
    Batch b;
    const std::string stem(c.stem, 'n');
    b.files()[stem + ".wav"] = kA;
    b.run = std::make_unique<WindowsRun>(b.platform, b.settings);
    // Has to be set before ConvertFiles, which already applies it to the first file.
    b.run->maxOutputPath = c.limit;
    b.run->ConvertFiles({stem + ".wav"});
    const std::string what = std::to_string(c.limit) + ", " + std::to_string(c.stem);
    EXPECT_EQ(b.files().count(stem + ".au"), c.written ? 1u : 0u) << what;
    EXPECT_EQ(b.run->results.at(0).refusal, c.written ? Refusal::kNone : Refusal::kNameTooLong)
        << what;
  }
}

}  // namespace
}  // namespace tobrino::testing
