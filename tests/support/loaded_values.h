// What a loaded input holds, read whole: the SampleBuffer values of every
// frame and the copied last one.
#pragma once

#include <cstdint>
#include <vector>

#include "conversion/frame_reader.h"
#include "conversion/wave_reader.h"

namespace tobrino::testing {

inline std::vector<std::int16_t> LoadedValues(const WaveInput& wave) {
  const FrameReader reader(*wave.file, wave.dataOffset, wave.layout);
  const auto frames = static_cast<std::size_t>(wave.layout.frames) + 1;
  std::vector<unsigned char> scratch(frames * wave.layout.FrameBytes());
  std::vector<std::int16_t> values(frames * wave.layout.KeptChannels());
  reader.ReadValues(0, static_cast<std::int64_t>(frames), scratch.data(), values.data());
  return values;
}

}  // namespace tobrino::testing
