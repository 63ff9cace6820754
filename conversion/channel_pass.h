// Converting one channel straight from the file, a window of frames at a
// time, on as many threads as help: the memory it takes does not grow with
// the input.
#pragma once

#include <cstdint>
#include <functional>

#include "conversion/frame_reader.h"
#include "conversion/platform.h"

namespace tobrino {

struct ChannelPass {
  const FrameReader* reader = nullptr;  // the sample data
  std::int32_t channel = 0;             // the kept channel to convert
  std::int32_t rate = 0;                // input frames per second, at least 1
  bool sixteenBit = false;              // scale 16-bit values into 0..256
  std::uint8_t* output = nullptr;       // OutputBuffer
  std::int32_t outputChannels = 0;      // its frame layout
  std::int64_t outputFrames = 0;
};

// The values of memory that one thread converts with: a window of the
// input's frames and, where they are not SampleBuffer values as they lie,
// those values.
std::size_t WindowValues(const SampleLayout& layout, std::int32_t rate);

// Converts the channel into OutputBuffer. The input is cut into windows of
// frames that the calling thread and up to Concurrency() - 1 more threads of
// `threads` read and convert, each window into its own outputs; `window`
// (WindowValues) is the calling thread's. afterFrame(k) is called on the
// calling thread, in order, at each milestone frame and the last frame
// (TellMilestones), once every window up to frame k has been converted.
// Returns false as soon as afterFrame does, when every other thread has
// stopped.
bool ConvertChannelPass(const ChannelPass& pass, Threads& threads, std::int16_t* window,
                        const std::function<bool(std::int64_t)>& afterFrame);

}  // namespace tobrino
