#include "conversion/frame_map.h"

#include "conversion/interpolation.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "tests/support/pass_harness.h"
#include "tests/support/plain_reference.h"

namespace tobrino {
namespace {

struct Converted {
  std::int64_t outputFrames;
  std::vector<std::uint8_t> bytes;
};

// Runs the real pass over `samples` (SampleBuffer values without the copied
// frame), on this thread alone, with `kernel` (nullptr: the one chosen).
Converted Convert(const std::vector<std::int16_t>& samples, std::int32_t ch, std::int32_t rate,
                  bool sixteen, const InterpolationKernel* kernel = nullptr) {
  const std::int64_t n = static_cast<std::int64_t>(samples.size()) / ch;
  testing::PassSetup setup;
  setup.layout = testing::PlainLayout(n, ch, sixteen ? 16 : 8);
  setup.rate = rate;
  setup.kernel = kernel;
  testing::NoThreads one;
  const testing::PassRun run =
      testing::RunPass(testing::Packed(samples, sixteen ? 16 : 8), setup, one);
  EXPECT_EQ(run.outcome.end, PassEnd::kDone);
  Converted result;
  result.outputFrames = run.outcome.outputFrames;
  result.bytes = run.bytes;
  EXPECT_EQ(result.outputFrames, OutputFrameCount(n, rate));
  return result;
}

TEST(OutputFrameCount, RoundingOfTheProduct) {
  const struct {
    std::int32_t n, rate;
    std::int64_t expected;
  } cases[] = {
      {1, 44100, 1},
      {1, 8000, 2},
      {4, 8000, 5},
      {44100, 44100, 8001},
      {88641, 44100, 16080},  // 16079.999999999998, not 16081
      {1000, 8000, 1001},
      {1001, 8000, 1001},  // 1000.9999999999999
      {1002, 8000, 1003},
      {19, 19, 8001},
      {4, 16000, 3},
      {6, 11025, 5},
      {2147483647, 1, 17179869176001},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(OutputFrameCount(c.n, c.rate), c.expected) << c.n << " at " << c.rate;
  }
}

TEST(ChannelLoop, KnownMonoSequences) {
  using ::testing::ElementsAre;
  // 8000 Hz, 8-bit 128, 255, 0, 128: the last byte comes from the copied frame.
  EXPECT_THAT(Convert({128, 255, 0, 128}, 1, 8000, false).bytes,
              ElementsAre(0xFF, 0x80, 0x00, 0xFF, 0xFF));
  // 16000 Hz: output 1 is input frame 2, output 2 frame 3 through the copy.
  EXPECT_THAT(Convert({0, 256, 512, 768}, 1, 16000, true).bytes, ElementsAre(0xFF, 0xE2, 0xDA));
  // 11025 Hz: output 1 lies at 1.378125, v = 1378.125 / 256 + 128.
  EXPECT_THAT(Convert({0, 1000, 2000, 3000, 4000, 5000}, 1, 11025, true).bytes,
              ElementsAre(0xFF, 0xCE, 0xBE, 0xB4, 0xAF));
  // One input frame: one output at 44100 Hz, two at 8000 Hz.
  EXPECT_THAT(Convert({64}, 1, 44100, false).bytes, ElementsAre(0x12));
  EXPECT_THAT(Convert({64}, 1, 8000, false).bytes, ElementsAre(0x12, 0x12));
}

TEST(ChannelLoop, PositionJustBelowAFrameKeepsTheLastBit) {
  // At 8000 Hz output 1001 lies at 1000.9999999999999: between frames 1000
  // (127) and 1001 (128), so v is just below 128 and the byte is 0x7F.
  std::vector<std::int16_t> samples(1002, 128);
  samples[1000] = 127;
  const Converted c = Convert(samples, 1, 8000, false);
  ASSERT_EQ(c.outputFrames, 1003);
  EXPECT_EQ(c.bytes[1001], 0x7F);
  EXPECT_EQ(c.bytes[1000], 0x6D);
}

TEST(ChannelLoop, LastOutputFrameIsAlwaysComputed) {
  // 19 frames at 19 Hz: the loop's own last m is 7999; output 8000 is the last
  // frame's value (silence, 0xFF), not the zero fill (0x00, full negative).
  const Converted c = Convert(std::vector<std::int16_t>(19, 0), 1, 19, true);
  ASSERT_EQ(c.outputFrames, 8001);
  for (std::size_t x = 0; x < c.bytes.size(); ++x) ASSERT_EQ(c.bytes[x], 0xFF) << x;
}

TEST(ChannelLoop, IndexAtOutputFramesIsNeverStored) {
  // 88641 frames at 44100 Hz reach m = 16080 = OutputFrames: the buffer holds
  // exactly 16080 bytes and the loop must stay inside it.
  std::vector<std::int16_t> samples(88641, 1000);
  const Converted c = Convert(samples, 1, 44100, true);
  EXPECT_EQ(c.bytes.size(), 16080u);
  EXPECT_EQ(c.bytes.back(), CompandDirect(1000 * 0.00390625 + 128.0));
}

TEST(ChannelLoop, SilenceGivesFFEverywhere) {
  for (bool sixteen : {false, true}) {
    const std::int16_t silence = sixteen ? 0 : 128;
    const Converted c = Convert(std::vector<std::int16_t>(5000, silence), 1, 22050, sixteen);
    for (std::uint8_t b : c.bytes) ASSERT_EQ(b, 0xFF);
  }
}

TEST(ChannelLoop, StereoChannelsInterleave) {
  // Left silent, right full scale negative: bytes alternate FF, 00.
  std::vector<std::int16_t> samples;
  for (int k = 0; k < 100; ++k) {
    samples.push_back(0);
    samples.push_back(-32768);
  }
  const Converted c = Convert(samples, 2, 8000, true);
  ASSERT_EQ(c.bytes.size(), 2u * 101);
  for (std::size_t x = 0; x < c.bytes.size(); ++x) {
    ASSERT_EQ(c.bytes[x], x % 2 == 0 ? 0xFF : 0x00) << x;
  }
}

TEST(ChannelLoop, StopsWhereAfterFrameSaysSo) {
  // 30000 frames of silence at 8000 Hz, stopped at the milestone of frame
  // 10000: nothing goes to the sink after it, and what went before holds the
  // outputs of frames up to 10000 (frame k serves outputs up to k + 1).
  testing::PassSetup setup;
  setup.layout = testing::PlainLayout(30000, 1, 16);
  setup.stopAt = 10000;
  testing::NoThreads one;
  const testing::PassRun run = testing::RunPass(std::string(60000, '\0'), setup, one);
  EXPECT_EQ(run.outcome.end, PassEnd::kStopped);
  EXPECT_EQ(run.calls, (std::vector<std::int64_t>{0, 10000}));
  EXPECT_GE(run.handedAt[1], 10002);
  EXPECT_EQ(run.sinkCallsAfterStop, 0);
  for (const std::uint8_t b : run.bytes) ASSERT_EQ(b, 0xFF);
}

// The fast loop and table against the plain reference, over random signals
// at the common rates and some odd ones, 8-bit and 16-bit, 1 to 3 channels,
// with every kernel this processor runs.
TEST(ChannelLoop, MatchesPlainReferenceOverRandomInput) {
  std::mt19937 random(20261220);
  const std::int32_t rates[] = {1,     7,     19,    4000,  7999,  8000,  8001,  11025,
                                16000, 22050, 32000, 44100, 48000, 96000, 12345, 192000};
  for (const std::int32_t rate : rates) {
    for (const bool sixteen : {false, true}) {
      for (std::int32_t ch = 1; ch <= 3; ++ch) {
        const std::int32_t n = 1 + static_cast<std::int32_t>(random() % 3000);
        std::vector<std::int16_t> samples(static_cast<std::size_t>(n * ch));
        for (auto& s : samples) {
          s = sixteen ? static_cast<std::int16_t>(random())
                      : static_cast<std::int16_t>(random() % 256);
        }
        std::vector<std::int16_t> withCopy = samples;
        for (std::int32_t c = 0; c < ch; ++c) withCopy.push_back(samples[(n - 1) * ch + c]);
        const std::vector<std::uint8_t> plain =
            testing::PlainOutput(withCopy, n, ch, rate, sixteen);
        for (const InterpolationKernel* kernel : RunnableInterpolationKernels()) {
          ASSERT_EQ(Convert(samples, ch, rate, sixteen, kernel).bytes, plain)
              << kernel->name << ", rate " << rate << " bits " << (sixteen ? 16 : 8) << " ch " << ch
              << " n " << n;
        }
      }
    }
  }
}

}  // namespace
}  // namespace tobrino
