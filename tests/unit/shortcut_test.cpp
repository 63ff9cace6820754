// The shortcuts of the fast paths against the plain rules they replace: the
// frame of an output found without a search, the channel loop that skips the
// frames that produce nothing, the compander's per-byte limits, and the
// sample data read block by block while the conversion follows.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <limits>
#include <memory>
#include <numeric>
#include <random>
#include <thread>
#include <vector>

#include "conversion/compander.h"
#include "conversion/frame_map.h"
#include "conversion/interpolation.h"
#include "conversion/run.h"
#include "conversion/sample_decoding.h"
#include "conversion/wave_reader.h"
#include "tests/support/compander_decisions.h"
#include "tests/support/expected_texts.h"
#include "tests/support/fake_platform.h"
#include "tests/support/loaded_values.h"
#include "tests/support/pass_harness.h"
#include "tests/support/plain_reference.h"
#include "tests/support/wav_builder.h"

namespace tobrino::testing {
namespace {

// ---------------------------------------------------------------------------
// The frame of an output.

// The first frame k with LastOutputServed(step, k) >= x, by bisection over
// the rule itself.
std::int64_t FirstFrameByBisection(double step, std::int64_t x) {
  std::int64_t hi = 1;
  while (LastOutputServed(step, hi) < x) hi *= 2;
  std::int64_t lo = 0;
  while (lo < hi) {
    const std::int64_t mid = lo + (hi - lo) / 2;
    if (LastOutputServed(step, mid) >= x) {
      hi = mid;
    } else {
      lo = mid + 1;
    }
  }
  return lo;
}

TEST(FrameMap, TheFrameOfAnOutputEqualsTheRuleFromTheFirstOutputToTheLast) {
  const std::int32_t rates[] = {1,      2,      3,       7,         19,    125,   4000,
                                7999,   8000,   8001,    11025,     12345, 16000, 22050,
                                24000,  32000,  44100,   48000,     88200, 96000, 176400,
                                192000, 352800, 1000003, 2147483647};
  std::mt19937_64 random(5);
  for (const std::int32_t rate : rates) {
    const double step = 8000.0 / rate;
    // The largest output that the longest input gives from a frame before its last.
    const std::int64_t top = LastOutputServed(step, kMaxInputFrames - 2);
    const FrameMap map(kMaxInputFrames, rate, OutputFrameCount(kMaxInputFrames, rate));
    auto check = [&](std::int64_t x) {
      const std::int64_t fast = map.FrameOf(x, x * rate);
      const std::int64_t plain = FirstFrameByBisection(step, x);
      if (fast == plain) return true;
      ADD_FAILURE() << "x " << x << " at " << rate << " Hz: frame " << fast << ", not " << plain;
      return false;
    };
    // Outputs in a row, the last outputs of the longest input, outputs anywhere.
    for (std::int64_t x = 0; x <= std::min<std::int64_t>(top, 20000); ++x) ASSERT_TRUE(check(x));
    for (std::int64_t x = std::max<std::int64_t>(0, top - 5000); x <= top; ++x) {
      ASSERT_TRUE(check(x));
    }
    for (int i = 0; i < 5000; ++i) {
      ASSERT_TRUE(check(static_cast<std::int64_t>(random() % static_cast<std::uint64_t>(top + 1))));
    }
    // Outputs that land on a frame exactly, where the rounding decides.
    const std::int64_t period = 8000 / std::gcd(8000, rate);
    for (std::int64_t j = 0; j < 5000 && j * period <= top; ++j) {
      ASSERT_TRUE(check(j * period));
      const std::int64_t x = top / period * period - j * period;
      if (x >= 0) {
        ASSERT_TRUE(check(x));
      }
    }
  }
}

// ---------------------------------------------------------------------------
// The channel loop's kernels: every one the processor runs gives the plain
// kernel's frames, fractions and bytes, to the last bit.

TEST(InterpolationKernel, EveryKernelGivesThePlainFramesAndFractions) {
  const std::vector<const InterpolationKernel*> kernels = RunnableInterpolationKernels();
  ASSERT_EQ(std::string(kernels.front()->name), "plain");
  const std::int32_t rates[] = {1,     3,     19,    7999,  8000,   8001,    11025,
                                22050, 44100, 48000, 96000, 176400, 1000003, 2147483647};
  std::mt19937_64 random(31);
  for (const std::int32_t rate : rates) {
    // The longest input, whose last outputs lie near 2^50 / rate, and a
    // short one whose last outputs come from its last frame.
    for (const std::int64_t frames : {kMaxInputFrames, std::int64_t{1000}}) {
      const FrameMap map(frames, rate, OutputFrameCount(frames, rate));
      const std::int64_t last = map.lastOutput();
      const std::int64_t period = 8000 / std::gcd(8000, rate);
      std::vector<std::int64_t> starts = {0, std::max<std::int64_t>(0, last - 300),
                                          std::max<std::int64_t>(0, last / period * period - 256)};
      for (int i = 0; i < 40; ++i) {
        starts.push_back(
            static_cast<std::int64_t>(random() % static_cast<std::uint64_t>(last + 1)));
      }
      for (const std::int64_t x : starts) {
        const int count =
            static_cast<int>(std::min<std::int64_t>(kInterpolationBlock, last + 1 - x));
        const std::int64_t base = map.FrameOf(x, x * rate);
        std::int32_t plainFrame[kInterpolationBlock], frame[kInterpolationBlock];
        double plainFraction[kInterpolationBlock], fraction[kInterpolationBlock];
        kernels.front()->positions(map, x, count, base, plainFrame, plainFraction);
        for (const InterpolationKernel* kernel : kernels) {
          kernel->positions(map, x, count, base, frame, fraction);
          for (int i = 0; i < count; ++i) {
            ASSERT_EQ(frame[i], plainFrame[i])
                << kernel->name << " at " << rate << " Hz, output " << x + i;
            ASSERT_EQ(std::bit_cast<std::uint64_t>(fraction[i]),
                      std::bit_cast<std::uint64_t>(plainFraction[i]))
                << kernel->name << " at " << rate << " Hz, output " << x + i;
          }
        }
      }
    }
  }
}

TEST(InterpolationKernel, EveryKernelGivesTheFormulasBytesAtEveryDecision) {
  // Values on either side of every place where the compander's byte
  // changes, at both ends and beyond them, from 8-bit and 16-bit samples: a
  // sample and the next, and the fraction that lands between them on each.
  const CompanderDecisions& decisions = CompanderDecisions::Get();
  std::vector<double> targets = {-1e9,         -1.0,  -1e-300,      0.0,   1e-300,
                                 127.99609375, 128.0, 128.00390625, 255.0, 255.00000000000003,
                                 255.5,        256.0, 1e9};
  for (int b = 0; b < 256; ++b) {
    double limit = decisions.limit[static_cast<std::size_t>(b)];
    if (std::isinf(limit)) continue;
    for (int step = 0; step < 3; ++step) limit = std::nextafter(limit, 0.0);
    for (int step = 0; step < 6; ++step, limit = std::nextafter(limit, 1e9))
      targets.push_back(limit);
  }
  for (const bool sixteen : {false, true}) {
    std::vector<double> fraction;
    std::vector<std::int32_t> l, r;
    for (const double t : targets) {
      // 16-bit: v = ((f * d) + l) / 256 + 128 lands on t when l + f d = 256 (t - 128).
      const double u = sixteen ? (t - 128.0) * 256.0 : t;
      const double low = std::floor(std::clamp(u, -40000.0, 40000.0));
      l.push_back(static_cast<std::int32_t>(low));
      r.push_back(static_cast<std::int32_t>(low) + 1);
      fraction.push_back(u - low);
    }
    for (std::size_t from = 0; from < targets.size(); from += kInterpolationBlock) {
      const int count =
          static_cast<int>(std::min<std::size_t>(kInterpolationBlock, targets.size() - from));
      for (const InterpolationKernel* kernel : RunnableInterpolationKernels()) {
        std::uint8_t bytes[2 * kInterpolationBlock] = {};
        kernel->bytes(fraction.data() + from, l.data() + from, r.data() + from, count, sixteen,
                      bytes, 2);
        for (int i = 0; i < count; ++i) {
          const std::size_t at = from + static_cast<std::size_t>(i);
          const double left = l[at];
          double v = (fraction[at] * (static_cast<double>(r[at]) - left)) + left;
          if (sixteen) v = (v * 0.00390625) + 128.0;
          ASSERT_EQ(bytes[2 * i], CompandDirect(v))
              << kernel->name << (sixteen ? " 16-bit" : " 8-bit") << ", v " << v;
          ASSERT_EQ(bytes[2 * i + 1], 0) << kernel->name << ": stored beyond its stride";
        }
      }
    }
  }
}

// The layouts whose samples the kernels load themselves: the kind, the bytes
// of a frame, and where the channel's first sample lies in it.
struct PackedCase {
  PackedChannel::Kind kind;
  std::int32_t frameBytes, offset;
};

const PackedCase kPackedCases[] = {
    {PackedChannel::Kind::kSigned16, 2, 0},     {PackedChannel::Kind::kSigned16, 4, 0},
    {PackedChannel::Kind::kSigned16, 4, 2},     {PackedChannel::Kind::kSigned16, 6, 4},
    {PackedChannel::Kind::kSigned16, 12, 10},   {PackedChannel::Kind::kSigned16Mix, 4, 0},
    {PackedChannel::Kind::kUnsigned8, 1, 0},    {PackedChannel::Kind::kUnsigned8, 2, 1},
    {PackedChannel::Kind::kUnsigned8, 3, 2},    {PackedChannel::Kind::kUnsigned8, 6, 5},
    {PackedChannel::Kind::kUnsigned8Mix, 2, 0},
};

bool SixteenBitKind(PackedChannel::Kind kind) {
  return kind == PackedChannel::Kind::kSigned16 || kind == PackedChannel::Kind::kSigned16Mix;
}

// The sample of frame f as sample_decoding.h's accessors read it.
std::int32_t AccessorSample(const PackedCase& c, const unsigned char* frames, std::int64_t f) {
  const std::size_t fb = static_cast<std::size_t>(c.frameBytes);
  switch (c.kind) {
    case PackedChannel::Kind::kSigned16:
      return KeptSamples<encoded::Signed16>{frames + c.offset, fb, 1}(f, 0);
    case PackedChannel::Kind::kUnsigned8:
      return KeptSamples<encoded::Unsigned8>{frames + c.offset, fb, 1}(f, 0);
    case PackedChannel::Kind::kSigned16Mix:
      return MixedPairSamples<encoded::Signed16>{frames, fb, 2}(f, 0);
    case PackedChannel::Kind::kUnsigned8Mix:
      break;
  }
  return MixedPairSamples<encoded::Unsigned8>{frames, fb, 2}(f, 0);
}

// The formula's byte of an output at `fraction` between two samples.
std::uint8_t FormulaByte(double fraction, std::int32_t l, std::int32_t r, bool sixteen) {
  const double left = l;
  double v = (fraction * (static_cast<double>(r) - left)) + left;
  if (sixteen) v = (v * 0.00390625) + 128.0;
  return CompandDirect(v);
}

// Random frames with room for what a kernel reads past the last one.
std::vector<unsigned char> RandomFrames(std::size_t bytes, std::mt19937& random) {
  std::vector<unsigned char> frames(bytes + kPairSlack);
  for (auto& b : frames) b = static_cast<unsigned char>(random());
  return frames;
}

TEST(InterpolationKernel, EveryKernelLoadsTheSamplesOfEveryLayoutItself) {
  // The frames and fractions of whole blocks, of short ones (the tails of
  // the vectors) and of a block ending at the last frame the buffer holds,
  // at a slow, a common and a fast rate; each byte stored at its stride.
  std::mt19937 random(41);
  for (const PackedCase& c : kPackedCases) {
    for (const std::int32_t rate : {4000, 44100, 192000}) {
      const std::int64_t frames = 3000;
      const FrameMap map(frames, rate, OutputFrameCount(frames, rate));
      const std::vector<unsigned char> data =
          RandomFrames(static_cast<std::size_t>((frames + 1) * c.frameBytes), random);
      const PackedChannel samples{c.kind, data.data() + c.offset, c.frameBytes};
      const std::int64_t last = map.lastOutput();
      for (const std::int64_t x : {std::int64_t{0}, last / 3, last + 1 - 256, last + 1 - 13}) {
        for (const int count : {256, 13, 7, 1}) {
          if (x < 0 || x + count > last + 1) continue;
          std::int32_t frame[kInterpolationBlock];
          double fraction[kInterpolationBlock];
          RunnableInterpolationKernels().front()->positions(map, x, count, 0, frame, fraction);
          for (const InterpolationKernel* kernel : RunnableInterpolationKernels()) {
            for (const std::int64_t stride : {1, 3}) {
              std::vector<std::uint8_t> out(static_cast<std::size_t>(count * stride), 0xAA);
              kernel->packedBytes(samples, frame, fraction, count, out.data(), stride);
              for (int i = 0; i < count; ++i) {
                const std::int32_t l = AccessorSample(c, data.data(), frame[i]);
                const std::int32_t r = AccessorSample(c, data.data(), frame[i] + 1);
                ASSERT_EQ(out[static_cast<std::size_t>(i * stride)],
                          FormulaByte(fraction[i], l, r, SixteenBitKind(c.kind)))
                    << kernel->name << ", kind " << static_cast<int>(c.kind) << " of "
                    << c.frameBytes << " bytes at " << rate << " Hz, output " << x + i;
                for (std::int64_t gap = 1; gap < stride; ++gap) {
                  ASSERT_EQ(out[static_cast<std::size_t>(i * stride + gap)], 0xAA)
                      << kernel->name << ": stored beyond its stride";
                }
              }
            }
          }
        }
      }
    }
  }
}

// At 8000 Hz the outputs whose position falls short of their frame by the
// rounding, the first of them, the last of the longest input.
std::vector<std::int64_t> InexactOnFrames(std::int64_t from, int count) {
  std::vector<std::int64_t> found;
  for (std::int64_t x = from; x < from + count; ++x) {
    const double xd = static_cast<double>(x);
    if ((xd / 8000.0) * 8000.0 != xd) found.push_back(x);
  }
  return found;
}

TEST(InterpolationKernel, EveryKernelGivesThePlainRulesBytesAt8000Hz) {
  // Every output as the plain rule makes it (FrameOf's frame, the fraction,
  // the formula), from output 1 on and near the last output of the longest
  // input, in runs long and short. Around the outputs whose position falls
  // short of their frame, the two samples are set on either side of a
  // decision of the compander (16-bit 0 after -1: 0x7F against 0xFF; 8-bit
  // 128 after 127): the value just below it must not take the table's byte
  // of the frame.
  std::mt19937 random(43);
  const std::int64_t longest = kMaxInputFrames;
  const FrameMap map(longest, 8000, OutputFrameCount(longest, 8000));
  for (const PackedCase& c : kPackedCases) {
    const bool sixteen = SixteenBitKind(c.kind);
    for (const std::int64_t start : {std::int64_t{1}, std::int64_t{4093}, longest - 3000}) {
      for (const int count : {2000, 17, 5}) {
        const std::int64_t base = start - 1;  // the first frame the outputs need
        std::vector<unsigned char> data =
            RandomFrames(static_cast<std::size_t>((count + 2) * c.frameBytes), random);
        const PackedChannel samples{c.kind, data.data() + c.offset, c.frameBytes};
        // The hard pairs, at every inexact output.
        for (const std::int64_t x : InexactOnFrames(start, count)) {
          for (std::int64_t f = x - 1; f <= x; ++f) {
            unsigned char* p = data.data() + (f - base) * c.frameBytes;
            const bool below = f == x - 1;
            for (int b = 0; b < c.frameBytes; ++b) {
              p[b] = sixteen ? (below ? 0xFF : 0x00) : (below ? 127 : 128);
            }
          }
        }
        std::vector<std::int32_t> frame(static_cast<std::size_t>(count));
        std::vector<double> fraction(static_cast<std::size_t>(count));
        for (int i = 0; i < count; i += kInterpolationBlock) {
          const int n = std::min(kInterpolationBlock, count - i);
          RunnableInterpolationKernels().front()->positions(map, start + i, n, base,
                                                            frame.data() + i, fraction.data() + i);
        }
        for (const InterpolationKernel* kernel : RunnableInterpolationKernels()) {
          for (const std::int64_t stride : {1, 2}) {
            std::vector<std::uint8_t> out(static_cast<std::size_t>(count * stride), 0xAA);
            kernel->onFrames(samples, start, count, base, out.data(), stride);
            for (int i = 0; i < count; ++i) {
              const std::int32_t l = AccessorSample(c, data.data(), frame[i]);
              const std::int32_t r = AccessorSample(c, data.data(), frame[i] + 1);
              ASSERT_EQ(out[static_cast<std::size_t>(i * stride)],
                        FormulaByte(fraction[i], l, r, sixteen))
                  << kernel->name << ", kind " << static_cast<int>(c.kind) << " of " << c.frameBytes
                  << " bytes, output " << start + i;
              if (stride == 2) {
                ASSERT_EQ(out[static_cast<std::size_t>(i * stride + 1)], 0xAA)
                    << kernel->name << ": stored beyond its stride";
              }
            }
          }
        }
      }
    }
  }
}

TEST(InterpolationKernel, At8000HzOnlyTheTopOfEachBinadeCanFallShortOfItsFrame) {
  // Every output below 2^24, and around the start and the end of every
  // binade's top up to the longest input: where the product falls short,
  // FirstUnsure says it may; and the unsure runs end where the binade does.
  auto check = [](std::int64_t x) {
    const double xd = static_cast<double>(x);
    if ((xd / 8000.0) * 8000.0 == xd) return true;
    if (FirstUnsure(x) == x && UnsureEnd(x) > x) return true;
    ADD_FAILURE() << "output " << x << " falls short, unforeseen";
    return false;
  };
  for (std::int64_t x = 1; x < (std::int64_t{1} << 24); ++x) ASSERT_TRUE(check(x));
  for (int e = 24; e < 38; ++e) {
    const std::int64_t top = FirstUnsure(std::int64_t{1} << e);
    EXPECT_EQ(UnsureEnd(top), std::int64_t{2} << e);
    for (std::int64_t x = top - 100000; x < top + 100000; ++x) ASSERT_TRUE(check(x));
    for (std::int64_t x = (std::int64_t{2} << e) - 100000; x < (std::int64_t{2} << e); ++x) {
      ASSERT_TRUE(check(x));
    }
  }
  // The tops are short: about 2.3% of the outputs.
  EXPECT_EQ(FirstUnsure(std::int64_t{1} << 30), 125 * (std::int64_t{1} << 24));
  EXPECT_EQ(FirstUnsure(1000), 1000);
  EXPECT_EQ(FirstUnsure(513), 1000);
}

TEST(InterpolationKernel, OutputsAt8000HzMostlyLieOnTheirFrameExactly) {
  // What the table serves: the share of outputs whose product is the output
  // itself, and the hard outputs the test above sets its pairs around.
  EXPECT_LT(InexactOnFrames(1, 100000).size(), 2000u);
  EXPECT_FALSE(InexactOnFrames(1, 2000).empty());
  EXPECT_FALSE(InexactOnFrames(kMaxInputFrames - 3000, 2000).empty());
  EXPECT_EQ(InexactOnFrames(1001, 1).size(), 1u);  // 1000.9999999999999
}

// ---------------------------------------------------------------------------
// The channel loop and its calls after frames.

struct Call {
  std::int64_t frame;
  std::int64_t stored;
};

struct LoopCase {
  std::int32_t rate, frames, channels;
  bool sixteen;
};

const LoopCase kLoopCases[] = {
    {44100, 60000, 1, true},    {48000, 50000, 2, true}, {11025, 30000, 2, false},
    {8000, 25000, 1, false},    {22050, 40001, 3, true}, {96000, 120000, 1, true},
    {7999, 20000, 1, true},     {19, 19, 1, true},       {44100, 88641, 1, false},
    {192000, 300000, 1, false}, {1, 3, 1, false},        {4000, 30001, 2, false},
    {8001, 10000, 1, true},     {176400, 1, 1, true},    {44100, 10001, 1, true},
};

// Signals that never give the byte 0x00, so that a byte still 0 in the
// output buffer is one not stored yet.
std::vector<std::int16_t> NonZeroSignal(std::int32_t frames, std::int32_t ch, bool sixteen,
                                        std::mt19937& random) {
  std::vector<std::int16_t> s(static_cast<std::size_t>(frames) * ch);
  for (auto& v : s) {
    v = sixteen ? static_cast<std::int16_t>(static_cast<int>(random() % 60001) - 30000)
                : static_cast<std::int16_t>(16 + random() % 240);
  }
  for (std::int32_t c = 0; c < ch; ++c)
    s.push_back(s[static_cast<std::size_t>((frames - 1) * ch + c)]);
  return s;
}

// The whole pass on this thread alone: at each call after a frame at least
// the outputs the plain loop had stored after that frame have gone to the
// sink, and at most a window's worth more; in the end exactly the plain
// loop's bytes. Every channel is converted from the same reading of its
// frames, so the calls follow the frames once, not once per channel.
TEST(ChannelLoop, CallsAtMilestonesFindTheOutputsOfThePlainLoop) {
  std::mt19937 random(11);
  NoThreads one;
  for (const LoopCase& c : kLoopCases) {
    const std::string what =
        "rate " + std::to_string(c.rate) + " frames " + std::to_string(c.frames);
    const std::vector<std::int16_t> samples =
        NonZeroSignal(c.frames, c.channels, c.sixteen, random);
    const std::int64_t outputFrames = OutputFrameCount(c.frames, c.rate);
    const auto bytes = static_cast<std::size_t>(outputFrames * c.channels);
    std::vector<std::uint8_t> plain(bytes, 0);
    std::vector<std::int64_t> plainStored;  // the same for every channel
    for (std::int32_t channel = 0; channel < c.channels; ++channel) {
      plainStored.clear();
      PlainChannel(samples, c.frames, c.channels, channel, c.rate, c.sixteen, outputFrames, plain,
                   &plainStored);
    }
    PassSetup setup;
    setup.layout = PlainLayout(c.frames, c.channels, c.sixteen ? 16 : 8);
    setup.rate = c.rate;
    const std::vector<std::int16_t> values(samples.begin(),
                                           samples.end() - static_cast<std::ptrdiff_t>(c.channels));
    const PassRun run = RunPass(Packed(values, c.sixteen ? 16 : 8), setup, one);
    ASSERT_EQ(run.calls, Milestones(c.frames)) << what;
    // The pass's windows: at most 2^16 outputs each.
    for (std::size_t i = 0; i < run.calls.size(); ++i) {
      const std::int64_t stored = plainStored[static_cast<std::size_t>(run.calls[i])];
      ASSERT_GE(run.handedAt[i], stored) << what << ": frame " << run.calls[i];
      ASSERT_LE(run.handedAt[i], std::min(outputFrames, stored + 65536))
          << what << ": frame " << run.calls[i];
    }
    EXPECT_EQ(run.bytes, plain) << what;
  }
}

// What the user sees of a channel when an abort request is made right after
// input frame k and answered No, with calls after the frames `told`: the
// bars of the milestones told before the question, the question ("?"), then
// the rest.
std::vector<std::string> SeenWithRequestAfter(const std::vector<std::int64_t>& told,
                                              std::int64_t k) {
  std::vector<std::string> seen;
  bool asked = false;
  for (const std::int64_t frame : told) {
    if (!asked && frame > k) {
      seen.push_back("?");
      asked = true;
    }
    if (frame % 10000 == 0) seen.push_back(std::to_string(frame));
  }
  return seen;
}

// The same with a call after every frame, as the plain loop makes them: the
// question at frame k + 1, when there is one, before its milestone.
std::vector<std::string> SeenFrameByFrame(std::int64_t frames, std::int64_t k) {
  std::vector<std::string> seen;
  for (std::int64_t m = 0; m <= k && m < frames; m += 10000) seen.push_back(std::to_string(m));
  if (k + 1 < frames) seen.push_back("?");
  const std::int64_t after = (k + 1 + 9999) / 10000 * 10000;
  for (std::int64_t m = std::max<std::int64_t>(after, 0); m < frames; m += 10000) {
    seen.push_back(std::to_string(m));
  }
  return seen;
}

TEST(ChannelLoop, AnAbortRequestMeetsTheBarsOfFrameByFrameCalls) {
  for (const LoopCase& c : kLoopCases) {
    const std::vector<std::int64_t> told = Milestones(c.frames);
    for (std::int64_t k = -1; k < c.frames; ++k) {
      ASSERT_EQ(SeenWithRequestAfter(told, k), SeenFrameByFrame(c.frames, k))
          << "rate " << c.rate << " frames " << c.frames << ", request after frame " << k;
    }
  }
}

TEST(ChannelLoop, StoppingAtACallHandsOverNothingAfterIt) {
  std::mt19937 random(12);
  const std::vector<std::int16_t> samples = NonZeroSignal(50000, 1, true, random);
  const std::int64_t outputFrames = OutputFrameCount(50000, 44100);
  std::vector<std::uint8_t> whole(static_cast<std::size_t>(outputFrames), 0);
  std::vector<std::int64_t> plainStored;
  PlainChannel(samples, 50000, 1, 0, 44100, true, outputFrames, whole, &plainStored);
  const std::vector<std::int16_t> values(samples.begin(), samples.end() - 1);
  NoThreads one;
  SystemThreads many;
  for (const std::int64_t stopAt : {0, 10000, 20000, 40000, 49999}) {
    for (Threads* threads : {static_cast<Threads*>(&one), static_cast<Threads*>(&many)}) {
      PassSetup setup;
      setup.layout = PlainLayout(50000, 1, 16);
      setup.rate = 44100;
      setup.stopAt = stopAt;
      const PassRun run = RunPass(Packed(values, 16), setup, *threads);
      ASSERT_EQ(run.outcome.end, PassEnd::kStopped);
      ASSERT_EQ(run.calls.back(), stopAt);  // no call after the one that stopped it
      EXPECT_EQ(run.sinkCallsAfterStop, 0) << "stopped after frame " << stopAt;
      ASSERT_GE(static_cast<std::int64_t>(run.bytes.size()),
                plainStored[static_cast<std::size_t>(stopAt)]);
      // What went to the sink is the start of the whole output.
      EXPECT_TRUE(std::equal(run.bytes.begin(), run.bytes.end(), whole.begin()))
          << "stopped after frame " << stopAt;
    }
  }
}

// ---------------------------------------------------------------------------
// The compander's limits.

TEST(Compander, EachByteEndsWhereTheFormulaChangesIt) {
  const CompanderDecisions& c = CompanderDecisions::Get();
  const Compander& table = Compander::Get();
  int finite = 0;
  for (int b = 0; b < 256; ++b) {
    const auto byte = static_cast<std::uint8_t>(b);
    const double limit = c.limit[byte];
    if (std::isinf(limit)) {
      // The top of the range: 255 and everything up to it give 0x80.
      EXPECT_EQ(b, 0x80);
      EXPECT_EQ(CompandDirect(255.0), 0x80);
      continue;
    }
    ++finite;
    EXPECT_EQ(CompandDirect(limit), c.following[byte]) << "byte " << b;
    EXPECT_EQ(CompandDirect(std::nextafter(limit, 0.0)), b) << "byte " << b;
    // The compander's own tables change the byte at the same place.
    EXPECT_EQ(table(limit), c.following[byte]) << "byte " << b;
    EXPECT_EQ(table(std::nextafter(limit, 0.0)), b) << "byte " << b;
    // Below the centre the byte rises by one, above it falls by one, and at
    // the centre 0x7F gives way to 0xFF.
    const int expected = b < 0x7F ? b + 1 : (b == 0x7F ? 0xFF : b - 1);
    EXPECT_EQ(c.following[byte], expected) << "byte " << b;
  }
  EXPECT_EQ(finite, 255);
  EXPECT_EQ(c.limit[0x7F], 128.0);
}

// ---------------------------------------------------------------------------
// The sample data read a window at a time, on several threads.

// A file system holding one file, whose reads fail where they reach
// `failAt` bytes (none when it is past the end), as a disk's bad sector
// fails them, and may each take a while; from the read `shrinkAtRead` on
// (counted from 1), the file ends at `shrinkTo` bytes, as when another
// program cuts it short. The AU file goes to `written`.
class OneFile final : public FileSystem {
 public:
  OneFile(std::string bytes, std::size_t failAt,
          std::chrono::microseconds perRead = std::chrono::microseconds(0))
      : bytes_(std::move(bytes)), failAt_(failAt), perRead_(perRead) {}

  std::unique_ptr<ByteSource> OpenForReading(const char*, OpenFailure& failure) override {
    failure = OpenFailure{};
    return std::make_unique<Source>(*this);
  }
  int reads() const { return reads_.load(); }
  int open() const { return open_.load(); }
  std::optional<std::string> Existing(const char* p, Naming naming) override {
    return written.Existing(p, naming);
  }
  std::optional<FileIdentity> IdentityOf(const char* p) override { return written.IdentityOf(p); }
  std::unique_ptr<PendingFile> NewFileFor(const char* p, Naming naming, std::string& why) override {
    return written.NewFileFor(p, naming, why);
  }

  FakeFileSystem written;
  int shrinkAtRead = 0;  // 0: never
  std::size_t shrinkTo = 0;

 private:
  class Source final : public ByteSource {
   public:
    explicit Source(OneFile& file) : file_(file) { ++file_.open_; }
    ~Source() override { --file_.open_; }
    std::int64_t Read(void* into, std::size_t bytes) override {
      const std::int64_t got = ReadAt(static_cast<std::int64_t>(position_), into, bytes);
      if (got > 0) position_ += static_cast<std::size_t>(got);
      return got;
    }
    bool Move(std::int64_t distance) override {
      position_ = static_cast<std::size_t>(static_cast<std::int64_t>(position_) + distance);
      return true;
    }
    std::int64_t Position() override { return static_cast<std::int64_t>(position_); }
    std::int64_t Size() override { return static_cast<std::int64_t>(file_.bytes_.size()); }
    std::int64_t ReadAt(std::int64_t offset, void* into, std::size_t bytes) override {
      const int read = file_.reads_.fetch_add(1) + 1;
      if (file_.perRead_.count() > 0) std::this_thread::sleep_for(file_.perRead_);
      std::size_t size = file_.bytes_.size();
      if (file_.shrinkAtRead > 0 && read >= file_.shrinkAtRead) size = file_.shrinkTo;
      const auto at = static_cast<std::size_t>(offset);
      if (at >= size) return 0;
      const std::size_t n = std::min(bytes, size - at);
      if (file_.failAt_ < size && at + n > file_.failAt_) {
        file_.failed_ = true;
        return -1;
      }
      std::memcpy(into, file_.bytes_.data() + at, n);
      return static_cast<std::int64_t>(n);
    }
    std::optional<std::string> ReadFailure() override {
      if (!file_.failed_) return std::nullopt;
      return std::string("Input/output error");
    }

   private:
    OneFile& file_;
    std::size_t position_ = 0;
  };

  std::string bytes_;
  std::size_t failAt_;
  std::chrono::microseconds perRead_;
  std::atomic<int> reads_{0};
  std::atomic<int> open_{0};
  std::atomic<bool> failed_{false};
};

// The whole run over `files`, as a run of the terminal or the window does it.
struct OneFileRun {
  FakePlatform host;
  std::unique_ptr<WindowsRun> run;
  void Start(OneFile& files, const RunSettings& settings) {
    run = std::make_unique<WindowsRun>(host, settings, &files);
    run->ConversionRun("in.wav");
  }
};

struct ReaderCase {
  std::uint16_t channels, bits;
  bool mix;
  std::size_t frames;  // many blocks of reading
};

TEST(LoadWave, LargeFilesReadWindowByWindowMatchAPlainReading) {
  const ReaderCase cases[] = {
      {1, 16, false, 9000000}, {2, 16, true, 9000000},  {2, 8, false, 4500000},
      {2, 8, true, 9000000},   {3, 16, false, 3000000},
  };
  std::mt19937 random(13);
  for (const ReaderCase& c : cases) {
    const std::size_t dataBytes = c.frames * c.channels * c.bits / 8;
    std::string data(dataBytes, '\0');
    for (auto& byte : data) byte = static_cast<char>(random());
    WavFields file;
    file.channels = c.channels;
    file.bits = c.bits;
    file.rate = 44100;
    file.data = data;
    const std::string wav = MakeWav(file);
    const std::size_t header = wav.size() - dataBytes;
    // Whole, then with the reads failing at a few places in the data: a
    // read that fails refuses the file as one that cannot be read, with the
    // system's reason, whichever thread met it, and nothing is written.
    const std::size_t frameBytes = std::size_t{c.channels} * c.bits / 8;
    for (const std::size_t failAt : {wav.size(), header + dataBytes / 7, header + dataBytes / 2 + 3,
                                     header + dataBytes - 40 * frameBytes + 1}) {
      const std::string what = std::to_string(c.channels) + " ch " + std::to_string(c.bits) +
                               "-bit" + (c.mix ? " mixed" : "") + ", failing at " +
                               std::to_string(failAt - header);
      OneFile files(wav, failAt);
      const WaveInput wave = LoadWave(files, "in.wav", c.mix);
      ASSERT_EQ(wave.refusal, Refusal::kNone) << what;
      if (failAt < wav.size()) {
        const FrameReader reader(*wave.file, wave.dataOffset, wave.layout);
        std::vector<unsigned char> raw(static_cast<std::size_t>(wave.layout.frames + 1) *
                                       wave.layout.FrameBytes());
        EXPECT_FALSE(reader.ReadFrames(0, wave.layout.frames + 1, raw.data())) << what;
        OneFileRun failed;
        failed.Start(files, RunSettings{false, true, c.mix});
        EXPECT_EQ(failed.run->ending, RunEnding::kLoadFailed) << what;
        EXPECT_EQ(CallsStartingWith(failed.host.calls, "box "),
                  std::vector<std::string>{
                      Box(0x30, std::string(expected::kCannotRead) + "\nInput/output error")})
            << what;
        EXPECT_TRUE(files.written.files.empty()) << what;
        EXPECT_EQ(files.written.pending, 0) << what;
        continue;
      }
      const auto* bytes = reinterpret_cast<const unsigned char*>(data.data());
      const std::vector<std::int16_t> plain =
          PlainSamples(bytes, failAt - header, c.frames, c.channels, c.bits, c.mix);
      ASSERT_TRUE(LoadedValues(wave) == plain) << what;

      // The whole run, window by window on several threads, writes what the
      // plain rule makes of those samples.
      OneFileRun whole;
      whole.Start(files, RunSettings{false, false, c.mix});
      ASSERT_EQ(whole.run->ending, RunEnding::kFinished) << what;
      const std::string au = files.written.files.at("in.au");
      const std::int32_t kept = c.mix ? 1 : c.channels;
      const std::vector<std::uint8_t> bytesOut =
          PlainOutput(plain, static_cast<std::int32_t>(c.frames), kept, 44100, c.bits == 16);
      ASSERT_EQ(au.size(), 24 + bytesOut.size()) << what;
      ASSERT_TRUE(au.substr(24) == std::string(bytesOut.begin(), bytesOut.end())) << what;
    }
  }
}

}  // namespace
}  // namespace tobrino::testing

namespace tobrino::testing {
namespace {

std::string LongStereo(std::size_t frames) {
  WavFields file;
  file.channels = 2;
  file.rate = 44100;
  std::vector<std::int16_t> values(frames * 2);
  std::mt19937 random(21);
  for (auto& v : values) v = static_cast<std::int16_t>(random());
  file.data = Samples16(values);
  return MakeWav(file);
}

// The conversion follows a reading that is slower than itself: it waits for
// each window and writes what it writes when the reads come at once.
TEST(ConversionRun, ConvertsWhileTheSamplesArriveAndWritesTheSame) {
  const std::string wav = LongStereo(2000000);  // 8 MB: eight windows
  std::string written[2];
  for (int slow = 0; slow < 2; ++slow) {
    OneFile input(wav, wav.size(), std::chrono::microseconds(slow ? 20000 : 0));
    OneFileRun r;
    r.Start(input, RunSettings{0, 0, 1});
    ASSERT_EQ(r.run->ending, RunEnding::kFinished);
    EXPECT_GE(input.reads(), 8);
    written[slow] = input.written.files.at("in.au");
  }
  EXPECT_TRUE(written[0] == written[1]);
}

// A file that another program cuts short while it is being converted: what
// can no longer be read counts as silence of the zero value, the run ends as
// any run does, and the AU file is whole.
TEST(ConversionRun, AFileCutShortWhileConvertedEndsNormally) {
  const std::string wav = LongStereo(4000000);  // 16 windows
  for (const int shrinkAt : {3, 6, 12}) {
    OneFile input(wav, wav.size());
    input.shrinkAtRead = shrinkAt;
    input.shrinkTo = wav.size() / 3;
    OneFileRun r;
    r.Start(input, RunSettings{0, 1, 1});
    ASSERT_EQ(r.run->ending, RunEnding::kFinished) << shrinkAt;
    EXPECT_EQ(CallsStartingWith(r.host.calls, "box ").back(), Box(box::kOk, expected::kFinished));
    const std::int64_t outputFrames = OutputFrameCount(4000000, 44100);
    EXPECT_EQ(input.written.files.at("in.au").size(), 24u + static_cast<std::size_t>(outputFrames))
        << shrinkAt;
  }
}

// Stopped while the reading still goes on: the reading stops too, nothing is
// written, and the buffers go.
TEST(ConversionRun, AbortWhileReadingStopsTheReading) {
  const std::string wav = LongStereo(16000000);  // 64 windows
  OneFile input(wav, wav.size(), std::chrono::microseconds(20000));
  OneFileRun r;
  r.host.answers = {box::kIdYes};
  r.host.afterCall = [&](const std::string& call) {
    if (call == "bar 0,0,57,25") r.run->stopRequested.store(true);
  };
  r.Start(input, RunSettings{0, 0, 1});
  EXPECT_EQ(r.run->ending, RunEnding::kAborted);
  EXPECT_EQ(input.open(), 0);  // the file is closed
  EXPECT_TRUE(input.written.files.empty());
  // Header reads and a window for each thread or two, not the whole file.
  EXPECT_LT(input.reads(), 30);
}

}  // namespace
}  // namespace tobrino::testing
