// One channel converted straight from the file, a window at a time: the same
// bytes on any number of threads, and the run told of progress as the
// windows are done, however few frames a second holds.
#include "conversion/channel_pass.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "conversion/resampler.h"
#include "tests/support/fake_platform.h"
#include "tests/support/plain_reference.h"
#include "tests/support/wav_builder.h"

namespace tobrino::testing {
namespace {

// A platform that has no thread to give: the calling thread does it all.
class NoThreads final : public Threads {
 public:
  std::unique_ptr<WorkerThread> Start(std::function<void()>) override { return nullptr; }
  std::unique_ptr<ReadyCount> NewReadyCount() override { return nullptr; }
  int Concurrency() override { return 4; }
};

struct PassCase {
  const char* what;
  std::int32_t rate;
  std::int64_t frames;
  std::int32_t channels;
  int bits;
  bool mix;
};

struct Converted {
  std::vector<std::uint8_t> bytes;
  std::vector<std::int64_t> calls;
  std::vector<std::int64_t> storedAtCall;  // outputs of channel 0 stored at each call
};

// The packed sample data of a case, and its SampleBuffer values the plain way.
struct Input {
  std::string data;
  std::vector<std::int16_t> values;
};

// Samples that never give the byte 0x00, so that a byte still 0 in the
// output is one not stored yet.
Input MakeInput(const PassCase& c) {
  std::mt19937 random(static_cast<unsigned>(c.frames));
  Input in;
  const std::size_t samples = static_cast<std::size_t>(c.frames) * c.channels;
  for (std::size_t i = 0; i < samples; ++i) {
    if (c.bits == 8) {
      in.data += static_cast<char>(16 + random() % 240);
    } else {
      const auto v = static_cast<std::uint16_t>(static_cast<int>(random() % 60001) - 30000);
      in.data += static_cast<char>(v & 0xFF);
      in.data += static_cast<char>(v >> 8);
    }
  }
  in.values = PlainSamples(reinterpret_cast<const unsigned char*>(in.data.data()), in.data.size(),
                           static_cast<std::size_t>(c.frames), c.channels, c.bits, c.mix);
  return in;
}

// A file in memory that several threads may read at once.
class MemoryFile final : public ByteSource {
 public:
  explicit MemoryFile(std::string bytes) : bytes_(std::move(bytes)) {}
  std::int64_t Read(void*, std::size_t) override { return -1; }
  bool Move(std::int64_t) override { return false; }
  std::int64_t Position() override { return 0; }
  std::int64_t Size() override { return static_cast<std::int64_t>(bytes_.size()); }
  std::int64_t ReadAt(std::int64_t offset, void* into, std::size_t bytes) override {
    const auto at = static_cast<std::size_t>(offset);
    if (at >= bytes_.size()) return 0;
    const std::size_t n = std::min(bytes, bytes_.size() - at);
    bytes_.copy(static_cast<char*>(into), n, at);
    return static_cast<std::int64_t>(n);
  }

 private:
  const std::string bytes_;
};

Converted ConvertAll(const PassCase& c, const Input& in, Threads& threads) {
  MemoryFile file(std::string(7, 'h') + in.data);  // the data from byte 7 on
  SampleLayout layout;
  layout.frames = c.frames;
  layout.channels = c.channels;
  layout.encoding = c.bits == 8 ? SampleEncoding::kUnsigned8 : SampleEncoding::kSigned16;
  layout.bytesPerSample = c.bits / 8;
  layout.mix = c.mix;
  const FrameReader reader(file, 7, layout);
  const auto kept = static_cast<std::int32_t>(layout.KeptChannels());
  const std::int64_t outputFrames = OutputFrameCount(c.frames, c.rate);
  Converted out;
  out.bytes.assign(static_cast<std::size_t>(outputFrames * kept), 0);
  std::vector<std::int16_t> window(WindowValues(layout, c.rate));
  ChannelPass pass;
  pass.reader = &reader;
  pass.rate = c.rate;
  pass.sixteenBit = c.bits == 16;
  pass.output = out.bytes.data();
  pass.outputChannels = kept;
  pass.outputFrames = outputFrames;
  for (std::int32_t i = 0; i < kept; ++i) {
    pass.channel = i;
    EXPECT_TRUE(ConvertChannelPass(pass, threads, window.data(), [&](std::int64_t k) {
      if (i == 0) {
        out.calls.push_back(k);
        std::int64_t stored = 0;
        for (std::int64_t x = 0; x < outputFrames; ++x) {
          if (out.bytes[static_cast<std::size_t>(x * kept)] != 0) ++stored;
        }
        out.storedAtCall.push_back(stored);
      }
      return true;
    })) << c.what;
  }
  return out;
}

const PassCase kCases[] = {
    {"44.1 kHz 16-bit stereo mixed, many windows", 44100, 1500000, 2, 16, true},
    {"48 kHz 16-bit three channels", 48000, 700000, 3, 16, false},
    {"11025 Hz 8-bit stereo kept", 11025, 900000, 2, 8, false},
    {"22050 Hz 8-bit stereo mixed", 22050, 1200000, 2, 8, true},
    {"1 Hz 16-bit mono: a few frames, many outputs", 1, 300, 1, 16, false},
    {"192 kHz 8-bit mono: most frames produce nothing", 192000, 3000000, 1, 8, false},
};

TEST(ChannelPass, EveryNumberOfThreadsWritesWhatThePlainRuleDoes) {
  StdThreads threads;
  NoThreads none;
  for (const PassCase& c : kCases) {
    const Input in = MakeInput(c);
    const auto kept = static_cast<std::int32_t>(c.mix ? 1 : c.channels);
    const std::vector<std::uint8_t> plain =
        PlainOutput(in.values, static_cast<std::int32_t>(c.frames), kept, c.rate, c.bits == 16);
    const Converted many = ConvertAll(c, in, threads);
    const Converted one = ConvertAll(c, in, none);
    EXPECT_TRUE(many.bytes == plain) << c.what;
    EXPECT_TRUE(one.bytes == plain) << c.what;
    std::vector<std::int64_t> milestones;
    for (std::int64_t k = 0; k < c.frames; k += 10000) milestones.push_back(k);
    if ((c.frames - 1) % 10000 != 0) milestones.push_back(c.frames - 1);
    EXPECT_EQ(many.calls, milestones) << c.what;
    EXPECT_EQ(one.calls, milestones) << c.what;
  }
}

TEST(ChannelPass, TheRunHearsOfProgressAsTheWindowsAreDone) {
  // On one thread, each call finds the outputs of the frames up to its own
  // done, and at most a window's worth (2^16 outputs, or 1 MiB of frames)
  // more: at 1 Hz the first call does not wait for the whole channel.
  NoThreads none;
  for (const PassCase& c : kCases) {
    const Input in = MakeInput(c);
    const Converted one = ConvertAll(c, in, none);
    const FrameMap map(c.frames, c.rate, OutputFrameCount(c.frames, c.rate));
    const std::int64_t windowFrames =
        std::min<std::int64_t>((std::int64_t{1} << 20) / (c.channels * c.bits / 8),
                               (std::int64_t{1} << 16) * c.rate / 8000);
    for (std::size_t i = 0; i < one.calls.size(); ++i) {
      const std::int64_t k = one.calls[i];
      EXPECT_GE(one.storedAtCall[i], map.FirstOutputOf(k + 1)) << c.what << ", frame " << k;
      EXPECT_LE(one.storedAtCall[i], map.FirstOutputOf(std::min(c.frames, k + 1 + windowFrames)))
          << c.what << ", frame " << k;
    }
  }
}

}  // namespace
}  // namespace tobrino::testing
