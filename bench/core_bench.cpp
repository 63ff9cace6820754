// The conversion core alone, without files: how many input frames per second
// the channel loop turns into companded bytes, and how many values per second
// the compander decides.
//
//   build/bench/core_bench
#include <benchmark/benchmark.h>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <vector>

#include "conversion/compander.h"
#include "conversion/resampler.h"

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

// Args: rate, channels, bits, seconds. A minute of samples stays in the
// processor's caches; ten minutes come from memory, as an hour's do.
void BM_ConvertChannel(benchmark::State& state) {
  const auto rate = static_cast<std::int32_t>(state.range(0));
  const auto channels = static_cast<std::int32_t>(state.range(1));
  const bool sixteenBit = state.range(2) == 16;
  const auto seconds = static_cast<double>(state.range(3));
  const std::vector<std::int16_t> samples = Signal(rate, channels, seconds, sixteenBit);
  const auto frames = static_cast<std::int32_t>(samples.size() / channels) - 1;
  const std::int64_t outputFrames = OutputFrameCount(frames, rate);
  std::vector<std::uint8_t> output(static_cast<std::size_t>(outputFrames * channels));
  ChannelJob job;
  job.samples = samples.data();
  job.frames = frames;
  job.channels = channels;
  job.rate = rate;
  job.sixteenBit = sixteenBit;
  job.output = output.data();
  job.outputFrames = static_cast<std::int32_t>(outputFrames);
  // Stands for the run's work after a frame: one relaxed read of the abort
  // flag, and a milestone every 10000 frames.
  std::atomic<std::int32_t> runFlag{1};
  std::int64_t milestones = 0;
  for (auto _ : state) {
    for (std::int32_t c = 0; c < channels; ++c) {
      job.channel = c;
      ConvertChannel(job, [&](std::int32_t k) {
        if (runFlag.load(std::memory_order_relaxed) == 0) return false;
        if (k % 10000 == 0) ++milestones;
        return true;
      });
    }
    benchmark::DoNotOptimize(output.data());
    benchmark::ClobberMemory();
  }
  benchmark::DoNotOptimize(milestones);
  // Items are input frames, counted over all channels.
  state.SetItemsProcessed(state.iterations() * frames * channels);
  state.counters["outputs/s"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * outputFrames * channels,
                         benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ConvertChannel)
    ->ArgNames({"rate", "ch", "bits", "s"})
    ->Args({44100, 1, 16, 60})
    ->Args({44100, 1, 16, 600})
    ->Args({44100, 2, 16, 60})
    ->Args({48000, 1, 16, 60})
    ->Args({11025, 2, 8, 60})
    ->Args({8000, 1, 16, 60})
    ->Unit(benchmark::kMillisecond);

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
