// The run over inputs read once: every channel of a window from one reading
// of its frames, and streams (pipes, the standard input) that can only be
// read in order and tell their length by ending.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "conversion/run.h"
#include "tests/support/expected_texts.h"
#include "tests/support/fake_platform.h"
#include "tests/support/wav_builder.h"

namespace tobrino::testing {
namespace {

using ::testing::ElementsAreArray;

struct OneRun {
  FakePlatform platform;
  std::unique_ptr<WindowsRun> run;
  std::string au;  // the AU file written, or "none"

  OneRun(const std::string& wav, RunSettings settings, bool stream,
         const std::function<void(FakePlatform&, WindowsRun&)>& before = {}) {
    platform.files.files["in.wav"] = wav;
    if (stream) platform.files.streams.insert("in.wav");
    run = std::make_unique<WindowsRun>(platform, settings);
    if (before) before(platform, *run);
    run->ConversionRun("in.wav");
    const auto it = platform.files.files.find("in.au");
    au = it == platform.files.files.end() ? "none" : it->second;
  }
  std::vector<std::string> Bars() const { return CallsStartingWith(platform.calls, "bar "); }
  std::vector<std::string> Boxes() const { return CallsStartingWith(platform.calls, "box "); }
};

std::string Noise(std::uint16_t channels, std::uint32_t rate, std::uint16_t bits,
                  std::size_t frames, std::int64_t dataSize = -1) {
  WavFields s;
  s.channels = channels;
  s.rate = rate;
  s.bits = bits;
  s.data.resize(frames * channels * (bits / 8));
  std::uint32_t x = 99;
  for (char& b : s.data) {
    x = x * 1103515245u + 12345u;
    b = static_cast<char>(x >> 23);
  }
  s.dataSize = dataSize;
  return MakeWav(s);
}

TEST(ConversionRun, EveryChannelComesFromOneReadingOfTheFile) {
  // Six channels, once read: no more than the file and the frames two
  // windows share, where a pass for each channel read it six times (frames
  // between two outputs' frames that make nothing need not be read at all).
  const std::string wav = Noise(6, 48000, 16, 400000);  // 4.8 MB, several windows
  for (const bool mono : {false, true}) {
    for (const bool standard : {false, true}) {
      RunSettings settings{0, 0, mono};
      settings.StandardMuLaw = standard;
      const OneRun r(wav, settings, false);
      ASSERT_EQ(r.run->ending, RunEnding::kFinished);
      const std::int64_t read = r.platform.files.bytesRead.load();
      EXPECT_GE(read, static_cast<std::int64_t>(wav.size() * 99 / 100)) << mono << standard;
      EXPECT_LT(read, static_cast<std::int64_t>(wav.size() * 102 / 100)) << mono << standard;
    }
  }
}

TEST(ConversionRun, AStreamWritesWhatTheFileWrites) {
  const struct {
    const char* what;
    std::string wav;
    bool mono;
  } cases[] = {
      {"16-bit stereo mixed", Noise(2, 44100, 16, 300000), true},
      {"8-bit six channels kept", Noise(6, 11025, 8, 90000), false},
      {"24-bit three channels mixed", Noise(3, 96000, 24, 200000), true},
      {"one frame", Noise(2, 8000, 16, 1), false},
      {"a header claiming more than arrives", Noise(2, 22050, 16, 50000, 4000000), true},
      {"a data size of 0: to the end", Noise(1, 16000, 16, 70000, 0), false},
      {"a data size of 0xFFFFFFFF: to the end", Noise(2, 32000, 8, 70000, 0xFFFFFFFF), false},
  };
  for (const auto& c : cases) {
    for (const bool standard : {false, true}) {
      RunSettings settings{0, 1, c.mono};
      settings.StandardMuLaw = standard;
      const OneRun file(c.wav, settings, false);
      const OneRun stream(c.wav, settings, true);
      const std::string what = std::string(c.what) + (standard ? ", standard" : "");
      ASSERT_EQ(file.run->ending, RunEnding::kFinished) << what;
      EXPECT_EQ(stream.run->ending, RunEnding::kFinished) << what;
      EXPECT_TRUE(stream.au == file.au) << what;
      EXPECT_EQ(stream.platform.files.pending, 0) << what;
      EXPECT_EQ(stream.platform.files.openSources, 0) << what;
      // A stream is read once, in order.
      EXPECT_LE(stream.platform.files.bytesRead.load(), static_cast<std::int64_t>(c.wav.size()))
          << what;
    }
  }
}

TEST(ConversionRun, AStreamsHeaderIsSetRightOnlyWhereItsLengthWasNotKnown) {
  // The header claims what the WAV header does; written over at the end
  // where the stream gave something else.
  auto rewrites = [](const std::string& wav) {
    const OneRun r(wav, RunSettings{0, 0, 0}, true);
    EXPECT_EQ(r.run->ending, RunEnding::kFinished);
    return static_cast<int>(CallsStartingWith(r.platform.files.log, "write at 0 24").size());
  };
  EXPECT_EQ(rewrites(Noise(1, 8000, 16, 5000)), 0);
  EXPECT_EQ(rewrites(Noise(1, 8000, 16, 5000, 0)), 1);
  EXPECT_EQ(rewrites(Noise(1, 8000, 16, 5000, 1000000)), 1);
}

TEST(ConversionRun, AStreamThatEndsBeforeItsFirstFrameHoldsNoSound) {
  for (const std::int64_t claimed : {std::int64_t{0}, std::int64_t{400}, std::int64_t{1}}) {
    WavFields s;
    s.data = "\x01";  // not one whole frame
    s.dataSize = claimed;
    const std::string wav = MakeWav(s);
    const OneRun file(wav, RunSettings{0, 0, 0}, false);
    const OneRun stream(wav, RunSettings{0, 0, 0}, true);
    EXPECT_EQ(file.Boxes(), (std::vector<std::string>{Box(0x30, expected::kNotWave)})) << claimed;
    EXPECT_EQ(stream.Boxes(), file.Boxes()) << claimed;
    EXPECT_EQ(stream.au, "none");
    EXPECT_EQ(stream.platform.files.pending, 0);
  }
}

TEST(ConversionRun, AStreamsBarFollowsTheFramesItsHeaderClaims) {
  // 25000 frames claimed and given: the bar of a file. A length not told
  // (data size 0): the bar stays at 20 % until the stream ends.
  const OneRun told(Noise(1, 8000, 16, 25000), RunSettings{0, 0, 0}, true);
  EXPECT_THAT(told.Bars(), ElementsAreArray(std::vector<std::string>{
                               "bar 0,0,57,25", "bar 0,0,57,25", "bar 0,0,127,25", "bar 0,0,196,25",
                               "bar 0,0,231,25", "bar 0,0,289,25"}));
  const OneRun untold(Noise(1, 8000, 16, 25000, 0), RunSettings{0, 0, 0}, true);
  EXPECT_THAT(untold.Bars(), ElementsAreArray(std::vector<std::string>{
                                 "bar 0,0,57,25", "bar 0,0,57,25", "bar 0,0,57,25", "bar 0,0,57,25",
                                 "bar 0,0,231,25", "bar 0,0,289,25"}));
}

TEST(ConversionRun, AStreamStoppedOrAnsweredNoEndsAsAFileDoes) {
  const std::string wav = Noise(2, 22050, 16, 60000);
  const OneRun clean(wav, RunSettings{0, 0, 1}, false);
  for (const int answer : {box::kIdNo, box::kIdYes}) {
    const OneRun r(wav, RunSettings{0, 0, 1}, true, [&](FakePlatform& p, WindowsRun& run) {
      p.afterCall = [&p, &run](const std::string& call) {
        if (call == "bar 0,0,86,25") run.stopRequested.store(true);
        (void)p;
      };
      p.answers = {answer};
    });
    if (answer == box::kIdNo) {
      EXPECT_EQ(r.run->ending, RunEnding::kFinished);
      EXPECT_TRUE(r.au == clean.au);
    } else {
      EXPECT_EQ(r.run->ending, RunEnding::kAborted);
      EXPECT_EQ(r.au, "none");
    }
    EXPECT_THAT(r.Boxes(), ::testing::Contains(Box(0x4, expected::kAbortQuestion)));
    EXPECT_EQ(r.platform.files.pending, 0);
  }
}

}  // namespace
}  // namespace tobrino::testing
