// The conversion core alone, without files: how many input frames per second
// the channel loop turns into companded bytes, how many the standard output's
// filter turns into G.711 bytes, how fast the filter's sums are, and how many
// values per second the compander decides.
//
//   build/bench/core_bench
#include <benchmark/benchmark.h>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "conversion/compander.h"
#include "conversion/dot_product.h"
#include "conversion/frame_map.h"
#include "conversion/frame_pass.h"
#include "conversion/interpolation.h"
#include "conversion/low_pass.h"
#include "tests/support/memory_file.h"

namespace tobrino {
namespace {

// `seconds` of a two-tone signal at `rate`, `channels` interleaved, with the
// copied last frame that the loop reads.
std::vector<std::int16_t> Signal(std::int32_t rate, std::int32_t channels, double seconds,
                                 bool sixteenBit) {
  const auto frames = static_cast<std::int64_t>(seconds * rate);
  std::vector<std::int16_t> samples;
  samples.reserve(static_cast<std::size_t>((frames + 1) * channels));
  const double pi = 3.14159265358979323846;
  for (std::int64_t k = 0; k < frames; ++k) {
    const double t = static_cast<double>(k) / rate;
    for (std::int32_t c = 0; c < channels; ++c) {
      const double s = 0.6 * std::sin(2 * pi * 440.0 * t + c) + 0.3 * std::sin(2 * pi * 1250.0 * t);
      samples.push_back(static_cast<std::int16_t>(sixteenBit ? std::lround(s * 32767)
                                                             : std::lround(128 + s * 127)));
    }
  }
  for (std::int32_t c = 0; c < channels; ++c) {
    samples.push_back(samples[static_cast<std::size_t>((frames - 1) * channels + c)]);
  }
  return samples;
}

// One CPU: the pass converts every window on the calling thread.
class OneThread final : public Threads {
 public:
  std::unique_ptr<WorkerThread> Start(std::function<void()>) override { return nullptr; }
  std::unique_ptr<ReadyCount> NewReadyCount() override { return nullptr; }
  int Concurrency() override { return 1; }
};

// The signal's samples as the data chunk holds them.
std::string Packed(const std::vector<std::int16_t>& samples, bool sixteenBit) {
  std::string bytes;
  for (const std::int16_t v : samples) {
    if (sixteenBit) {
      bytes += static_cast<char>(v & 0xFF);
      bytes += static_cast<char>((v >> 8) & 0xFF);
    } else {
      bytes += static_cast<char>(v);
    }
  }
  return bytes;
}

// The whole pass over `seconds` of the signal, straight from memory, on one
// thread: with `lowPass` the standard output, else the channel loop with
// `kernel`. Items are input frames, counted over all channels.
void PassBench(benchmark::State& state, const InterpolationKernel* kernel, bool standard) {
  const auto rate = static_cast<std::int32_t>(state.range(0));
  const auto channels = static_cast<std::int32_t>(state.range(1));
  const bool sixteenBit = state.range(2) == 16;
  const auto seconds = static_cast<double>(state.range(3));
  const bool mix = state.range(4) != 0;
  std::vector<std::int16_t> samples = Signal(rate, channels, seconds, sixteenBit);
  samples.resize(samples.size() - static_cast<std::size_t>(channels));  // no copied frame
  testing::MemoryFile file(Packed(samples, sixteenBit));
  FramePass pass;
  pass.layout.frames = static_cast<std::int64_t>(samples.size()) / channels;
  pass.layout.channels = channels;
  pass.layout.encoding = sixteenBit ? SampleEncoding::kSigned16 : SampleEncoding::kUnsigned8;
  pass.layout.bytesPerSample = sixteenBit ? 2 : 1;
  pass.layout.mix = mix;
  pass.layout.centred = standard && !sixteenBit;
  pass.rate = rate;
  pass.kernel = kernel;
  const FrameReader reader(file, 0, pass.layout);
  pass.reader = &reader;
  std::optional<LowPass> lowPass;
  if (standard) {
    lowPass.emplace(rate);
    lowPass->Prepare();
    pass.lowPass = &*lowPass;
  }
  // Stands for the run's work after a frame: one relaxed read of the abort
  // flag, and a milestone every 10000 frames.
  std::atomic<std::int32_t> runFlag{1};
  std::int64_t milestones = 0;
  std::int64_t outputs = 0;
  OneThread one;
  for (auto _ : state) {
    const PassOutcome done = ConvertFrames(
        pass, one,
        [&](const std::uint8_t* bytes, std::size_t count) {
          benchmark::DoNotOptimize(bytes);
          outputs += static_cast<std::int64_t>(count);
          return true;
        },
        [&](std::int64_t k) {
          if (runFlag.load(std::memory_order_relaxed) == 0) return false;
          if (k % 10000 == 0) ++milestones;
          return true;
        });
    benchmark::DoNotOptimize(done);
  }
  benchmark::DoNotOptimize(milestones);
  state.SetItemsProcessed(state.iterations() * pass.layout.frames * channels);
  state.counters["outputs/s"] =
      benchmark::Counter(static_cast<double>(outputs), benchmark::Counter::kIsRate);
}

// Args: rate, channels, bits, seconds, mix. A minute of samples stays in
// the processor's caches; ten minutes come from memory, as an hour's do.
const bool kPassesRegistered = [] {
  for (const InterpolationKernel* kernel : RunnableInterpolationKernels()) {
    benchmark::RegisterBenchmark((std::string("BM_ChannelLoop/") + kernel->name).c_str(), PassBench,
                                 kernel, false)
        ->ArgNames({"rate", "ch", "bits", "s", "mix"})
        ->Args({44100, 1, 16, 60, 0})
        ->Args({44100, 1, 16, 600, 0})
        ->Args({44100, 2, 16, 60, 0})
        ->Args({44100, 2, 16, 60, 1})
        ->Args({48000, 1, 16, 60, 0})
        ->Args({11025, 2, 8, 60, 0})
        ->Args({8000, 1, 16, 60, 0})
        ->Args({96000, 6, 16, 60, 0})
        ->Unit(benchmark::kMillisecond);
  }
  benchmark::RegisterBenchmark("BM_StandardPass", PassBench, nullptr, true)
      ->ArgNames({"rate", "ch", "bits", "s", "mix"})
      ->Args({44100, 1, 16, 60, 0})
      ->Args({48000, 1, 16, 60, 0})
      ->Args({11025, 2, 8, 60, 0})
      ->Args({8000, 1, 16, 60, 0})
      ->Unit(benchmark::kMillisecond);
  return true;
}();

// The filter's sums alone, four outputs of one row at a time over a block of
// samples, as at 44.1 kHz (208 taps at half the rate) and 48 kHz (224);
// items are outputs.
void DotKernelBench(benchmark::State& state, const DotKernel* kernel) {
  const auto taps = static_cast<std::int64_t>(state.range(0));
  std::vector<float> row(static_cast<std::size_t>(taps)), samples(1 << 16);
  for (std::size_t i = 0; i < row.size(); ++i) row[i] = static_cast<float>(i % 97) * 1e-3f;
  for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<float>(i % 1013);
  const std::int64_t outputs = (static_cast<std::int64_t>(samples.size()) - taps) / 3;
  float sums[4];
  for (auto _ : state) {
    for (std::int64_t x = 0; x + 4 <= outputs; x += 4) {
      const float* s[4] = {&samples[static_cast<std::size_t>(3 * x)],
                           &samples[static_cast<std::size_t>(3 * x + 3)],
                           &samples[static_cast<std::size_t>(3 * x + 6)],
                           &samples[static_cast<std::size_t>(3 * x + 9)]};
      kernel->fourOneRow(row.data(), s, taps, sums);
      benchmark::DoNotOptimize(sums);
    }
  }
  state.SetItemsProcessed(state.iterations() * (outputs / 4 * 4));
}

const bool kDotKernelsRegistered = [] {
  for (const DotKernel* kernel : RunnableDotKernels()) {
    benchmark::RegisterBenchmark((std::string("BM_DotKernel/") + kernel->name).c_str(),
                                 DotKernelBench, kernel)
        ->ArgName("taps")
        ->Arg(208)
        ->Arg(224)
        ->Unit(benchmark::kMicrosecond);
  }
  return true;
}();

// Values spread over the whole input range, as the 16-bit loop produces them.
std::vector<double> CompanderInputs() {
  std::vector<double> values;
  std::uint32_t x = 1;
  for (int i = 0; i < (1 << 20); ++i) {
    x = x * 1664525u + 1013904223u;
    values.push_back((static_cast<double>(x >> 8) / (1 << 24)) * 256.0);
  }
  return values;
}

void BM_CompanderTable(benchmark::State& state) {
  const std::vector<double> values = CompanderInputs();
  const Compander& compand = Compander::Get();
  for (auto _ : state) {
    unsigned sum = 0;
    for (const double v : values) sum += compand(v);
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(values.size()));
}
BENCHMARK(BM_CompanderTable)->Unit(benchmark::kMillisecond);

void BM_CompanderFormula(benchmark::State& state) {
  const std::vector<double> values = CompanderInputs();
  for (auto _ : state) {
    unsigned sum = 0;
    for (const double v : values) sum += CompandDirect(v);
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(values.size()));
}
BENCHMARK(BM_CompanderFormula)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tobrino

BENCHMARK_MAIN();
