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

const std::string kFinished = expected::kFinished;
const std::string kAbort = expected::kAbortQuestion;
const std::string kExists = expected::kExistsSuffix;
const std::string kNotFound = expected::kNotFoundSuffix;
const std::string kNotWave = expected::kNotWave;

std::string Tone(std::size_t frames, std::uint32_t rate, int step) {
  WavFields s;
  s.rate = rate;
  std::vector<std::int16_t> values(frames);
  for (std::size_t i = 0; i < frames; ++i) values[i] = static_cast<std::int16_t>(i * step);
  s.data = Samples16(values);
  return MakeWav(s);
}

const std::string kA = Tone(300, 8000, 37);
const std::string kB = Tone(25000, 22050, -11);
const std::string kC = Tone(500, 44100, 5);

struct Batch {
  FakePlatform platform;
  RunSettings settings{0, 1, 0};
  std::unique_ptr<WindowsRun> run;

  Batch() {
    files()["a.wav"] = kA;
    files()["b c.wav"] = kB;
    files()["d.wav"] = kC;
  }
  void Start(const std::vector<std::string>& paths) {
    run = std::make_unique<WindowsRun>(platform, settings);
    run->ConvertFiles(paths);
  }
  std::map<std::string, std::string>& files() { return platform.files.files; }
  std::vector<std::string> Calls() { return WithoutBars(platform.calls); }
};

// What a run of the one file writes.
std::string Single(const std::string& wav) {
  Batch b;
  b.files()["x.wav"] = wav;
  b.Start({"x.wav"});
  return b.files().at("x.au");
}

const std::vector<std::string> kThree = {"a.wav", "b c.wav", "d.wav"};

TEST(Batch, ConvertsEveryFileAsASingleRunDoesAndEndsOnce) {
  Batch b;
  b.Start(kThree);
  EXPECT_TRUE(b.files().at("a.au") == Single(kA));
  EXPECT_TRUE(b.files().at("b c.au") == Single(kB));
  EXPECT_TRUE(b.files().at("d.au") == Single(kC));
  EXPECT_THAT(
      b.Calls(),
      ElementsAre("position 0x100 1/3 a.wav", "surface 0x200", "pause 100", "release 0x200 0x300",
                  "position 0x100 2/3 b c.wav", "surface 0x200", "pause 100", "release 0x200 0x300",
                  "position 0x100 3/3 d.wav", "surface 0x200", "pause 100", "release 0x200 0x300",
                  "hide 0x100", Box(0x0, kFinished), "end 0x100"));
  // The bar starts again at each file: 20 %, its milestones, 80 %, 100 %.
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

TEST(Batch, ARefusedFileIsToldAndTheRestGoOn) {
  Batch b;
  b.files()["bad.wav"] = "not a wave file at all, but long enough to read a header";
  b.Start({"a.wav", "missing.wav", "bad.wav", "d.wav"});
  EXPECT_THAT(
      b.Calls(),
      ElementsAre("position 0x100 1/4 a.wav", "surface 0x200", "pause 100", "release 0x200 0x300",
                  "position 0x100 2/4 missing.wav", Box(0x30, "missing.wav" + kNotFound),
                  "position 0x100 3/4 bad.wav", Box(0x30, kNotWave), "position 0x100 4/4 d.wav",
                  "surface 0x200", "pause 100", "release 0x200 0x300", "hide 0x100",
                  Box(0x0, kFinished), "end 0x100"));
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
  EXPECT_THAT(written.Calls(), ElementsAre("position 0x100 1/2 a.wav", "surface 0x200", "pause 100",
                                           "release 0x200 0x300", "position 0x100 2/2 missing.wav",
                                           Box(0x30, "missing.wav" + kNotFound), "hide 0x100",
                                           Box(0x0, kFinished), "end 0x100"));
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
  EXPECT_THAT(
      b.Calls(),
      ElementsAre("position 0x100 1/3 a.wav", "surface 0x200", "pause 100", "release 0x200 0x300",
                  "position 0x100 2/3 b c.wav", "surface 0x200", Box(0x33, "b c.au" + kExists),
                  "release 0x200 0x300", "position 0x100 3/3 d.wav", "surface 0x200", "pause 100",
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
    if (call == "bar 0,0,127,25") b.run->RunFlag.store(0);  // in the second file
  };
  b.platform.answers = {box::kIdYes};
  b.Start(kThree);
  EXPECT_THAT(b.Calls(),
              ElementsAre("position 0x100 1/3 a.wav", "surface 0x200", "pause 100",
                          "release 0x200 0x300", "position 0x100 2/3 b c.wav", "surface 0x200",
                          Box(0x4, kAbort), "end 0x100", "release 0x200 0x300"));
  EXPECT_TRUE(b.files().at("a.au") == Single(kA));  // kept
  EXPECT_EQ(b.files().count("b c.au"), 0u);
  EXPECT_EQ(b.files().count("d.au"), 0u);
  EXPECT_THAT(CallsStartingWith(b.platform.files.log, "open d.wav"), IsEmpty());
  EXPECT_EQ(b.run->ending, RunEnding::kAborted);
  EXPECT_EQ(b.run->results.size(), 2u);
}

TEST(Batch, AnAbortRequestWhileSavingIsAskedInTheNextFile) {
  Batch b;
  b.platform.afterCall = [&](const std::string& call) {
    if (call == "bar 0,0,231,25" && b.run->results.empty()) b.run->RunFlag.store(0);
  };
  b.platform.answers = {box::kIdNo};
  b.Start({"a.wav", "d.wav"});
  // The first file saves as if nothing had been asked; the question comes
  // after the second file's first frame.
  const auto& calls = b.platform.calls;
  const auto question = std::find(calls.begin(), calls.end(), Box(0x4, kAbort));
  ASSERT_NE(question, calls.end());
  EXPECT_EQ(*(question - 2), "surface 0x200");
  EXPECT_LT(std::find(calls.begin(), calls.end(), "position 0x100 2/2 d.wav"), question);
  EXPECT_TRUE(b.files().at("a.au") == Single(kA));
  EXPECT_TRUE(b.files().at("d.au") == Single(kC));
}

}  // namespace
}  // namespace tobrino::testing
