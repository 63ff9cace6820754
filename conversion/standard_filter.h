// The standard output of one window: every kept channel through the low-pass
// filter at each output's exact position, coded by the G.711 segment table,
// from the window's input frames as they were read.
#pragma once

#include <cstddef>
#include <cstdint>

#include "conversion/dot_product.h"
#include "conversion/frame_pass.h"
#include "conversion/heap_array.h"
#include "conversion/low_pass.h"
#include "conversion/standard_kernels.h"
#include "conversion/window_plan.h"

namespace tobrino {

// A window's input frames, packed, as a thread holds them.
struct HeldFrames {
  const unsigned char* raw = nullptr;
  FrameRange frames;  // the frames in `raw`
};

// What a thread filters a window with: the filter's frames, coefficients and
// halving room, and each channel's lanes of a sum in parts, then its edges.
struct FilterRoom {
  HeapArray<float> floats;
  HeapArray<float> lanes;
  // Sums in parts taken a part at a time for all of a window's outputs:
  // each channel's frames of the part, then each output's lanes of each
  // channel; each output's row sum and edge weights; its first frame, part
  // and edge split.
  HeapArray<float> span;
  HeapArray<double> weights;
  HeapArray<std::int64_t> places;
};

class StandardFilter {
 public:
  // `outputsPerWindow`: the most outputs one call makes.
  StandardFilter(const FramePass& pass, std::int64_t outputsPerWindow);

  // Room for one thread; throws std::bad_alloc when it cannot be had.
  void Allocate(FilterRoom& room) const;

  // Outputs `outputs` of an input of `n` frames, every kept channel side by
  // side from `out` on, from `in`, which holds the frames they need.
  void Convert(const HeldFrames& in, std::int64_t n, FrameRange outputs, FilterRoom& room,
               std::uint8_t* out) const;

 private:
  // How an output's taps split under the edge rule: taps 0 .. head - 1 and
  // tail .. taps - 1 summed as one product each (head 0, tail taps when
  // there is no such run).
  struct EdgeSplit {
    std::int64_t head = 0, tail = 0;
  };
  // Where a thread's room keeps each part.
  struct Room {
    float* frames;
    float* rows;
    float* halving;
  };

  void CodeEachFrame(const HeldFrames& in, FrameRange outputs, std::uint8_t* out) const;
  std::int64_t FilterRoomFloats() const;
  std::int64_t RowRoom() const;
  Room RoomOf(FilterRoom& room) const;
  void LoadLinear(const HeldFrames& in, std::int64_t n, std::int32_t c, std::int64_t lo,
                  std::int64_t hi, float* into) const;
  void LoadFilterFrames(const HeldFrames& in, std::int64_t n, std::int32_t c, std::int64_t lo,
                        std::int64_t hi, float* into, float* halvingRoom) const;
  std::int64_t HeadEdge() const;
  std::int64_t TailEdge(std::int64_t n) const;
  EdgeSplit SplitOf(std::int64_t start, std::int64_t n) const;
  void FilterChannel(const HeldFrames& in, std::int64_t n, std::int32_t c, FrameRange outputs,
                     const Room& room, std::uint8_t* out) const;
  void FilterEachOutput(const HeldFrames& in, std::int64_t n, FrameRange outputs,
                        FilterRoom& filterRoom, std::uint8_t* out) const;
  // Floats of FilterRoom::span for a window, and whether they are few
  // enough to sum in parts a part at a time.
  std::int64_t SpanFrames() const;
  std::int64_t SpanFloats() const;
  bool PartByPart() const;
  void FilterPartByPart(const HeldFrames& in, std::int64_t n, FrameRange outputs,
                        FilterRoom& filterRoom, std::uint8_t* out) const;

  const SampleLayout& layout_;
  const std::int32_t kept_;
  const std::int64_t rate_;
  const LowPass& lowPass_;
  const std::int64_t perWindow_;
  const DotKernel& dot_;
  const StandardKernel& standard_;
};

}  // namespace tobrino
