// Every kept channel converted straight from the input, a window at a time,
// each window's frames read once for all channels: the same bytes on any
// number of threads, from a file or a stream, and the run told of progress
// as the windows are done, however few frames a second holds.
#include "conversion/frame_pass.h"

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <new>
#include <random>
#include <vector>

#include "conversion/frame_map.h"
#include "platform/threads.h"
#include "tests/support/fake_platform.h"
#include "tests/support/pass_harness.h"
#include "tests/support/plain_reference.h"
#include "tests/support/wav_builder.h"

namespace tobrino::testing {
namespace {

struct PassCase {
  const char* what;
  std::int32_t rate;
  std::int64_t frames;
  std::int32_t channels;
  int bits;
  bool mix;
};

// The packed sample data of a case, and its SampleBuffer values the plain way.
struct Input {
  std::string data;
  std::vector<std::int16_t> values;
};

// Samples that never give the byte 0x00, so that a byte still 0 in the
// output is one not stored yet. Through the filter they stay well within
// the 16-bit range (whose negative end gives 0x00): `quiet` keeps them within
// a quarter of it.
Input MakeInput(const PassCase& c, bool quiet = false, bool centred = false) {
  std::mt19937 random(static_cast<unsigned>(c.frames));
  Input in;
  const std::size_t samples = static_cast<std::size_t>(c.frames) * c.channels;
  for (std::size_t i = 0; i < samples; ++i) {
    if (c.bits == 8) {
      in.data += static_cast<char>(quiet ? 96 + random() % 65 : 16 + random() % 240);
    } else {
      const int half = quiet ? 8000 : 30000;
      const auto v = static_cast<std::uint16_t>(static_cast<int>(random() % (2 * half + 1)) - half);
      in.data += static_cast<char>(v & 0xFF);
      in.data += static_cast<char>(v >> 8);
    }
  }
  in.values =
      PlainSamples(reinterpret_cast<const unsigned char*>(in.data.data()), in.data.size(),
                   static_cast<std::size_t>(c.frames), c.channels, c.bits, c.mix, false, centred);
  return in;
}

// The whole pass over a case: from a file on `threads`, or as a stream; with
// `lowPass`, the standard output (8-bit samples then in 16-bit steps).
PassRun ConvertAll(const PassCase& c, const Input& in, Threads& threads,
                   const LowPass* lowPass = nullptr, bool stream = false,
                   std::size_t streamPiece = 0) {
  PassSetup setup;
  setup.layout = PlainLayout(c.frames, c.channels, c.bits, c.mix);
  setup.layout.centred = lowPass != nullptr && c.bits == 8;
  setup.rate = c.rate;
  setup.lowPass = lowPass;
  setup.stream = stream;
  setup.streamPiece = streamPiece;
  return RunPass(in.data, setup, threads);
}

const PassCase kCases[] = {
    {"44.1 kHz 16-bit stereo mixed, many windows", 44100, 1500000, 2, 16, true},
    {"48 kHz 16-bit three channels", 48000, 700000, 3, 16, false},
    {"11025 Hz 8-bit stereo kept", 11025, 900000, 2, 8, false},
    {"22050 Hz 8-bit stereo mixed", 22050, 1200000, 2, 8, true},
    {"1 Hz 16-bit mono: a few frames, many outputs", 1, 300, 1, 16, false},
    {"192 kHz 8-bit mono: most frames produce nothing", 192000, 3000000, 1, 8, false},
    {"96 kHz 16-bit six channels kept", 96000, 700000, 6, 16, false},
    {"96 kHz 16-bit six channels mixed", 96000, 700000, 6, 16, true},
    {"11025 Hz 8-bit three channels mixed", 11025, 300000, 3, 8, true},
    {"8000 Hz 16-bit stereo mixed: every output on its frame", 8000, 600000, 2, 16, true},
    {"8000 Hz 8-bit stereo kept", 8000, 300000, 2, 8, false},
};

TEST(FramePass, EveryNumberOfThreadsWritesWhatThePlainRuleDoes) {
  SystemThreads threads;
  NoThreads none;
  for (const PassCase& c : kCases) {
    const Input in = MakeInput(c);
    const auto kept = static_cast<std::int32_t>(c.mix ? 1 : c.channels);
    const std::vector<std::uint8_t> plain =
        PlainOutput(in.values, static_cast<std::int32_t>(c.frames), kept, c.rate, c.bits == 16);
    const std::vector<std::int64_t> milestones = Milestones(c.frames);
    for (const PassRun& run : {ConvertAll(c, in, threads), ConvertAll(c, in, none),
                               ConvertAll(c, in, threads, nullptr, true, 4093)}) {
      EXPECT_EQ(run.outcome.end, PassEnd::kDone) << c.what;
      EXPECT_EQ(run.outcome.inputFrames, c.frames) << c.what;
      EXPECT_EQ(run.outcome.outputFrames, OutputFrameCount(c.frames, c.rate)) << c.what;
      EXPECT_TRUE(run.bytes == plain) << c.what;
      EXPECT_EQ(run.calls, milestones) << c.what;
    }
  }
}

TEST(FramePass, AnExceptionAfterAFrameLeavesOnceEveryThreadHasStopped) {
  // An allocation that fails in the run's work after a frame (the host's
  // texts, the spool's memory) ends the pass while the other threads still
  // convert: they stop, and the exception reaches the run.
  SystemThreads threads;
  const PassCase c = kCases[0];
  const Input in = MakeInput(c);
  FramePass pass;
  pass.layout = PlainLayout(c.frames, c.channels, c.bits, c.mix);
  pass.rate = c.rate;
  MemoryFile file(in.data);
  const FrameReader reader(file, 0, pass.layout);
  pass.reader = &reader;
  for (const std::int64_t at : {0, 20000, 1000000}) {
    int calls = 0;
    EXPECT_THROW(ConvertFrames(
                     pass, threads, [](const std::uint8_t*, std::size_t) { return true; },
                     [&](std::int64_t k) {
                       ++calls;
                       if (k >= at) throw std::bad_alloc();
                       return true;
                     }),
                 std::bad_alloc)
        << "after frame " << at;
    EXPECT_EQ(calls, at / 10000 + 1) << "after frame " << at;
  }
}

TEST(FramePass, TheRunHearsOfProgressAsTheWindowsAreDone) {
  // On one thread, each call finds the outputs of the frames up to its own
  // gone to the sink, and at most a window's worth (2^16 outputs, or about
  // 1 MiB of frames) more: at 1 Hz the first call does not wait for the
  // whole input.
  NoThreads none;
  for (const PassCase& c : kCases) {
    const PassRun one = ConvertAll(c, MakeInput(c), none);
    const FrameMap map(c.frames, c.rate, OutputFrameCount(c.frames, c.rate));
    const std::int64_t windowOutputs = std::min<std::int64_t>(
        65536,
        static_cast<std::int64_t>((1 << 20) / (c.channels * c.bits / 8.0) * 8000 / c.rate) + 1);
    for (std::size_t i = 0; i < one.calls.size(); ++i) {
      const std::int64_t k = one.calls[i];
      EXPECT_GE(one.handedAt[i], map.FirstOutputOf(k + 1)) << c.what << ", frame " << k;
      EXPECT_LE(one.handedAt[i], map.FirstOutputOf(k + 1) + windowOutputs)
          << c.what << ", frame " << k;
    }
  }
}

// The standard output: the low-pass filter at each output's position and the
// G.711 table, through the same pass.
struct StandardCase {
  PassCase input;
  LowPassLimits limits;
};

const StandardCase kStandardCases[] = {
    {{"44.1 kHz 16-bit stereo mixed, kept rows, on several threads", 44100, 1500000, 2, 16, true},
     {}},
    {{"48 kHz 16-bit three channels, one row", 48000, 120000, 3, 16, false}, {}},
    {{"11025 Hz 8-bit stereo kept, on several threads", 11025, 1100000, 2, 8, false}, {}},
    {{"22050 Hz 8-bit stereo mixed, rows between phases", 22050, 90000, 2, 8, true},
     {20000, 1 << 14}},
    {{"1 Hz 16-bit mono: a few frames, many outputs", 1, 40, 1, 16, false}, {}},
    {{"192 kHz 8-bit mono: most frames produce nothing", 192000, 600000, 1, 8, false}, {}},
    {{"7999 Hz 16-bit mono, each row worked out", 7999, 30000, 1, 16, false}, {0, 1 << 14}},
    {{"44.1 kHz 16-bit mono, sums in parts of 64 taps", 44100, 60000, 1, 16, false}, {1 << 20, 64}},
    {{"12345 Hz 8-bit mono, rows worked out in parts", 12345, 30000, 1, 8, false}, {0, 32}},
    {{"44.1 kHz: fewer frames than the filter reaches", 44100, 37, 1, 16, false}, {}},
    {{"8000 Hz: one frame", 8000, 1, 2, 16, false}, {}},
    {{"44.1 kHz 16-bit six channels kept", 44100, 200000, 6, 16, false}, {}},
    {{"22050 Hz 8-bit four channels mixed, in 16-bit steps", 22050, 100000, 4, 8, true}, {}},
    // The edge rule, reached at common rates by a low threshold: runs of
    // taps before the first frame and past the last summed as one product.
    {{"44.1 kHz 16-bit stereo, the edge rule from 64 taps", 44100, 3000, 2, 16, false},
     {1 << 20, 1 << 14, 64}},
    {{"11025 Hz 8-bit mono, the edge rule from 8 taps, sums in parts", 11025, 500, 1, 8, false},
     {0, 32, 8}},
    {{"48 kHz 16-bit mono shorter than the filter, the edge rule from 16", 48000, 40, 1, 16, false},
     {1 << 20, 1 << 14, 16}},
    // Sums in parts a part at a time for all of a window's outputs, over
    // several channels, the edge rule among them; and each output's parts
    // in turn, where a window's channels take too much room for that.
    {{"22050 Hz 16-bit three channels, parts of 64 taps, the edge rule from 64", 22050, 5000, 3, 16,
      false},
     {0, 64, 64}},
    {{"48 kHz 8-bit six channels, parts of 64 taps, each output's in turn", 48000, 20000, 6, 8,
      false},
     {1 << 20, 64}},
};

TEST(StandardPass, EveryNumberOfThreadsWritesWhatThePlainRuleDoes) {
  SystemThreads threads;
  NoThreads none;
  for (const StandardCase& sc : kStandardCases) {
    const PassCase& c = sc.input;
    LowPass lowPass(c.rate, sc.limits);
    lowPass.Prepare();
    const Input in = MakeInput(c, false, c.bits == 8);
    const auto kept = static_cast<std::int32_t>(c.mix ? 1 : c.channels);
    const std::vector<std::uint8_t> plain =
        PlainStandardOutput(in.values, c.frames, kept, c.rate, true, lowPass);
    // The bar and the abort question meet the same frames as without the filter.
    const std::vector<std::int64_t> milestones = Milestones(c.frames);
    for (const PassRun& run :
         {ConvertAll(c, in, threads, &lowPass), ConvertAll(c, in, none, &lowPass),
          ConvertAll(c, in, threads, &lowPass, true, 1021)}) {
      EXPECT_TRUE(run.bytes == plain) << c.what;
      EXPECT_EQ(run.calls, milestones) << c.what;
    }
  }
}

TEST(StandardPass, TheRunHearsOfProgressAsTheWindowsAreDone) {
  // As without the filter, each call finds the outputs of the frames up to
  // its own gone to the sink, and at most a window's worth more: the filter's
  // windows step over 2^16 of its frames at most.
  NoThreads none;
  for (const StandardCase& sc : kStandardCases) {
    const PassCase& c = sc.input;
    LowPass lowPass(c.rate, sc.limits);
    lowPass.Prepare();
    const PassRun one = ConvertAll(c, MakeInput(c, true, c.bits == 8), none, &lowPass);
    // The standard output gives the input's own length.
    const FrameMap map(c.frames, c.rate, StandardOutputFrameCount(c.frames, c.rate));
    const std::int64_t windowOutputs =
        std::min<std::int64_t>(65536, (std::int64_t{1} << 16) * lowPass.denominator() / c.rate + 1);
    for (std::size_t i = 0; i < one.calls.size(); ++i) {
      const std::int64_t k = one.calls[i];
      EXPECT_GE(one.handedAt[i], map.FirstOutputOf(k + 1)) << c.what << ", frame " << k;
      EXPECT_LE(one.handedAt[i], map.FirstOutputOf(k + 1) + windowOutputs)
          << c.what << ", frame " << k;
    }
  }
}

TEST(StandardPass, SilenceAndAConstantPassUnchanged) {
  // Every row sums to one: a constant comes out as itself, to the last step.
  NoThreads none;
  const struct {
    std::int32_t rate;
    int bits;
    int value;  // the sample, as the file holds it
    int byte;
  } cases[] = {
      {44100, 16, 0, 0xFF},
      {44100, 8, 128, 0xFF},
      {11025, 16, 1000, TableMuLaw(1000)},
      {7999, 16, -1000, TableMuLaw(-1000)},
      {48000, 8, 0, 0x00},
      {48000, 8, 255, TableMuLaw(32512)},
      {96000, 16, 32767, 0x80},
      {1, 16, -32768, 0x00},
  };
  for (const auto& t : cases) {
    const PassCase c{"constant", t.rate, t.rate > 1 ? 30000 : 20, 1, t.bits, false};
    Input in;
    for (std::int64_t k = 0; k < c.frames; ++k) {
      if (t.bits == 8) {
        in.data += static_cast<char>(t.value);
      } else {
        in.data += static_cast<char>(t.value & 0xFF);
        in.data += static_cast<char>((t.value >> 8) & 0xFF);
      }
    }
    LowPass lowPass(c.rate);
    lowPass.Prepare();
    const PassRun out = ConvertAll(c, in, none, &lowPass);
    for (std::size_t x = 0; x < out.bytes.size(); ++x) {
      ASSERT_EQ(int{out.bytes[x]}, t.byte)
          << t.rate << " Hz, value " << t.value << ", output " << x;
    }
  }
}

// A sum of cosine tones as 16-bit mono at `rate`, `seconds` long: each at
// its frequency (Hz) and level (dB below full scale).
struct Tone {
  double hz;
  double db;
};
Input Tones(std::int32_t rate, double seconds, std::initializer_list<Tone> tones) {
  const double pi = 3.14159265358979323846;
  const auto frames = static_cast<std::int64_t>(seconds * rate);
  std::vector<std::int16_t> values;
  for (std::int64_t k = 0; k < frames; ++k) {
    double v = 0.0;
    for (const Tone& t : tones) {
      v += 32767.0 * std::pow(10.0, t.db / 20.0) * std::cos(2.0 * pi * t.hz * k / rate);
    }
    values.push_back(static_cast<std::int16_t>(std::lround(v)));
  }
  Input in;
  in.data = Samples16(values);
  in.values = values;
  in.values.push_back(values.back());
  return in;
}

// The level in dB of full scale of a `hz` tone (a whole number of Hz) in
// the decoded output, over one second from half a second on (past the
// filter's start), by a DFT at that one frequency.
double LevelAt(const std::vector<std::uint8_t>& bytes, double hz) {
  const double pi = 3.14159265358979323846;
  const std::size_t from = 4000, n = 8000;
  double re = 0.0, im = 0.0;
  for (std::size_t i = 0; i < n; ++i) {
    const double v = TableMuLawDecoded(bytes[from + i]);
    re += v * std::cos(2.0 * pi * hz * static_cast<double>(i) / 8000.0);
    im -= v * std::sin(2.0 * pi * hz * static_cast<double>(i) / 8000.0);
  }
  // At 4 kHz the cosine's samples alternate: the whole amplitude is in re.
  const double amplitude = (hz == 4000.0 ? 1.0 : 2.0) * std::hypot(re, im) / n;
  return 20.0 * std::log10(amplitude / 32767.0 + 1e-12);
}

TEST(StandardPass, TonesKeepTheirLevelBelow3400HzAndVanishFrom4kHz) {
  // Cosine tones through the whole pass, the output decoded as a player
  // decodes it. A tone stopped before the coder leaves less than the µ-law
  // table resolves around zero (4 steps of 16 bits), so it is measured over a
  // quiet tone of 311 Hz that moves the coder through its finest steps; the
  // first of that tone's harmonics to land on a frequency read is the 500th.
  NoThreads none;
  const struct {
    std::int32_t rate;
    double hz;
    double db;
    double at;     // where its level is read: the tone, or where it folds to
    bool quiet;    // with the quiet tone
    double least;  // dB of full scale, at least
    double most;   // and at most
  } cases[] = {
      {44100, 1000, -6, 1000, false, -6.05, -5.95},
      {44100, 3400, -6, 3400, false, -6.05, -5.95},
      {44100, 4000, -1, 4000, true, -300, -81},
      {44100, 6000, -1, 2000, true, -300, -81},
      {44100, 10000, -1, 2000, true, -300, -81},
      {48000, 1000, -6, 1000, false, -6.05, -5.95},
      {48000, 3400, -6, 3400, false, -6.05, -5.95},
      {48000, 4000, -1, 4000, true, -300, -81},
      {48000, 6000, -1, 2000, true, -300, -81},
      {48000, 10000, -1, 2000, true, -300, -81},
      {48000, 20500, -1, 3500, true, -300, -81},
      {8000, 3400, -6, 3400, false, -6.05, -5.95},
      // Upsampling keeps the tone too. (Its image, at 6000 Hz less the tone,
      // cannot be read here: with a loud tone present the coder's own error
      // lies above -80 dB in every bin. LowPass.ThePrototype... shows it.)
      {6000, 2501, -6, 2501, false, -6.05, -5.95},
  };
  for (const auto& c : cases) {
    LowPass lowPass(c.rate);
    lowPass.Prepare();
    const Input in = c.quiet ? Tones(c.rate, 2.0, {{c.hz, c.db}, {311.0, -50.0}})
                             : Tones(c.rate, 2.0, {{c.hz, c.db}});
    const PassCase pc{"tone", c.rate, static_cast<std::int64_t>(in.values.size()) - 1,
                      1,      16,     false};
    const double level = LevelAt(ConvertAll(pc, in, none, &lowPass).bytes, c.at);
    EXPECT_GE(level, c.least) << c.hz << " Hz at " << c.rate << " Hz, read at " << c.at << " Hz";
    EXPECT_LE(level, c.most) << c.hz << " Hz at " << c.rate << " Hz, read at " << c.at << " Hz";
  }
}

}  // namespace
}  // namespace tobrino::testing
