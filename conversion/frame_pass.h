// Converting every kept channel straight from the input, a window of output
// frames at a time, each window's input frames read once for all channels,
// on as many threads as help. Each finished window goes to the output in
// order, so that the memory the pass takes does not grow with the input.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

#include "conversion/frame_map.h"
#include "conversion/frame_reader.h"
#include "conversion/interpolation.h"
#include "conversion/low_pass.h"
#include "conversion/platform.h"

namespace tobrino {

struct FramePass {
  // How the samples are packed, and how many frames there are: exactly for a
  // file; for a stream, the most it can give (it tells its length by ending).
  SampleLayout layout;
  std::int32_t rate = 0;  // input frames per second, at least 1
  // Set: each output is the low-pass filter over the samples at its exact
  // position, coded by the G.711 segment table; else the interpolation and
  // the compander.
  const LowPass* lowPass = nullptr;
  // Where the frames come from: a file, read where they lie from any thread,
  // or a stream, read once in order.
  const FrameReader* reader = nullptr;
  FrameStream* stream = nullptr;
  // The channel loop's kernel; nullptr for the widest this processor runs.
  const InterpolationKernel* kernel = nullptr;
};

// The output frames a pass makes of `inputFrames` frames: the standard
// output's count with the filter, else OutputFrameCount's.
inline std::int64_t PassOutputFrames(const FramePass& pass, std::int64_t inputFrames) {
  return pass.lowPass != nullptr ? StandardOutputFrameCount(inputFrames, pass.rate)
                                 : OutputFrameCount(inputFrames, pass.rate);
}

enum class PassEnd {
  kDone,        // every output has gone to the sink
  kStopped,     // afterFrame stopped it
  kNoMemory,    // a window would hold more than kMaxWindowInput, or the sink could keep no more
  kReadFailed,  // a read of the input failed: its ReadFailure says why
};

struct PassOutcome {
  PassEnd end = PassEnd::kDone;
  std::int64_t inputFrames = 0;   // kDone: the frames there were
  std::int64_t outputFrames = 0;  // kDone: the output frames made
};

// Takes each finished run of output frames, in order: `bytes` bytes, every
// kept channel of each frame side by side. False when it can keep no more.
using OutputSink = std::function<bool(const std::uint8_t* bytes, std::size_t count)>;

// The most bytes of input frames a window may hold. A layout whose filter
// reaches over more frames of all its channels than this at once (tens of
// thousands of channels of wide samples at high rates, with the standard
// output) is not converted.
inline constexpr std::size_t kMaxWindowInput = std::size_t{64} << 20;

// Whether one window of the pass fits kMaxWindowInput.
bool PassFits(const FramePass& pass);

// Converts the input. Its windows are read and converted by the calling
// thread and up to Concurrency() - 1 more threads of `threads`, and handed to
// `sink` on the calling thread in order. Throws std::bad_alloc, before any
// window is converted, when the windows' memory cannot be had; an exception
// from `sink` or `afterFrame` leaves it once every other thread has stopped. afterFrame(k) is
// called on the calling thread, in order, at each milestone frame and the last frame
// (TellMilestones), once the outputs of frames up to k have gone to the sink.
// Returns as soon as afterFrame returns false, when every other thread has
// stopped. While the calling thread waits for a stream's frames (its length
// not yet known), by reading it or for another thread that does,
// whileWaiting (where set) is called on it each time kWaitStep has passed
// without them: false stops the pass as afterFrame's does, at once however
// slowly the stream comes. A wait shorter than that calls nothing, so that
// input read at full speed hears of a stop at afterFrame's calls alone.
PassOutcome ConvertFrames(const FramePass& pass, Threads& threads, const OutputSink& sink,
                          const std::function<bool(std::int64_t)>& afterFrame,
                          const WhileWaiting& whileWaiting = {});

}  // namespace tobrino
