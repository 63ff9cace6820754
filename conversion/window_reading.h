// Reading each window's input frames: from a file where they lie, by any
// thread, or from a stream in window order, one thread at a time, the
// frames two windows share carried from one to the next and those no window
// needs passed over. A stream tells its length by ending: from then on the
// map of its frames, and the number of windows, are those of its length.
#pragma once

#include <atomic>
#include <cstdint>
#include <optional>

#include "conversion/frame_map.h"
#include "conversion/frame_pass.h"
#include "conversion/heap_array.h"
#include "conversion/standard_filter.h"
#include "conversion/window_plan.h"

namespace tobrino {

// What a thread reads and converts a window with: its input frames, packed,
// and the filter's room.
struct Reading {
  HeapArray<unsigned char> raw;
  FrameRange held;  // the frames in `raw`
  FilterRoom filter;
  // Asked while a read of a stream waits for its bytes, and while the
  // thread waits for another's: false gives the wait up. Unset: the thread
  // waits as long as it takes.
  WhileWaiting whileWaiting;

  HeldFrames Held() const { return HeldFrames{raw.data(), held}; }
};

class WindowReader {
 public:
  // Throws std::bad_alloc when a stream's room cannot be had.
  WindowReader(const FramePass& pass, const WindowPlan& plan);

  // Room for one thread's reading; throws std::bad_alloc.
  void Allocate(Reading& reading) const;

  bool stream() const { return pass_.stream != nullptr; }
  // The map of the frames as known at the end: for a stream once it has
  // ended, before that the most it may give.
  const FrameMap& map() const { return *map_.load(std::memory_order_acquire); }
  bool lengthKnown() const { return !stream() || ended_.load(std::memory_order_acquire); }
  std::int64_t windows() const { return windows_.load(std::memory_order_acquire); }
  // A read of the input failed, on any thread: no window read after it can
  // be trusted.
  bool failed() const { return failed_.load(std::memory_order_acquire); }

  // Reads window w's frames into `reading` and returns its outputs (none
  // past the end). A stream's windows are read one at a time, in order;
  // `framesSeen` is then the frames it has given up to this window.
  FrameRange Read(std::int64_t w, Reading& reading, std::int64_t& framesSeen);

  // A stream whose every window has gone: the frames after the last that
  // any output needs are passed over to its end, which tells how many there
  // were. Only the calling thread reads then.
  void Drain(Reading& scratch);

 private:
  FrameRange ReadFromStream(std::int64_t w, Reading& reading);
  void EndStream();

  const FramePass& pass_;
  const WindowPlan& plan_;
  const std::size_t frameBytes_;
  const FrameMap initialMap_;
  std::optional<FrameMap> finalMap_;  // a stream's, once it has ended
  std::atomic<const FrameMap*> map_{nullptr};
  std::atomic<bool> ended_{false};
  std::atomic<bool> failed_{false};
  std::atomic<std::int64_t> windows_{0};
  // A stream's reading, in window order: the last frames of the window read
  // last, for the window after it.
  HeapArray<unsigned char> carry_;
  std::int64_t carryFrames_ = 0;
  FrameRange carried_;
};

}  // namespace tobrino
