// What a loaded input holds, read whole: the SampleBuffer values of every
// frame and the copied last one.
#pragma once

#include <cstdint>
#include <vector>

#include "conversion/frame_reader.h"
#include "conversion/run.h"

namespace tobrino::testing {

inline std::vector<std::int16_t> LoadedValues(const Run& run) {
  const FrameReader reader(*run.input, run.dataOffset, run.layout);
  const auto frames = static_cast<std::size_t>(run.InputFrames) + 1;
  std::vector<unsigned char> scratch(frames * run.layout.FrameBytes());
  std::vector<std::int16_t> values(frames * run.layout.KeptChannels());
  reader.ReadValues(0, static_cast<std::int64_t>(frames), scratch.data(), values.data());
  return values;
}

}  // namespace tobrino::testing
