// What a loaded input holds, read whole: the SampleBuffer values of every
// frame and the copied last one.
#pragma once

#include <cstdint>
#include <vector>

#include "conversion/frame_reader.h"
#include "conversion/sample_decoding.h"
#include "conversion/wave_reader.h"

namespace tobrino::testing {

// `frames` packed frames at `in` as SampleBuffer values: kept channels,
// interleaved, the channels mixed where the layout says so.
inline std::vector<std::int16_t> DecodeFrames(const unsigned char* in, std::int64_t frames,
                                              const SampleLayout& layout) {
  const auto kept = static_cast<std::int32_t>(layout.KeptChannels());
  std::vector<std::int16_t> values;
  values.reserve(static_cast<std::size_t>(frames) * layout.KeptChannels());
  WithSamples(layout, in, [&](const auto& samples) {
    for (std::int64_t f = 0; f < frames; ++f) {
      for (std::int32_t c = 0; c < kept; ++c) {
        values.push_back(static_cast<std::int16_t>(samples(f, c)));
      }
    }
  });
  return values;
}

inline std::vector<std::int16_t> LoadedValues(const WaveInput& wave) {
  const FrameReader reader(*wave.file, wave.dataOffset, wave.layout);
  const std::int64_t frames = wave.layout.frames + 1;
  std::vector<unsigned char> raw(static_cast<std::size_t>(frames) * wave.layout.FrameBytes());
  reader.ReadFrames(0, frames, raw.data());
  return DecodeFrames(raw.data(), frames, wave.layout);
}

}  // namespace tobrino::testing
