// Which thread converts which window of the frame pass, and the hand-over of
// the finished windows, in order, to the thread that delivers them: each
// window has a slot of its own until its outputs have gone, and a thread
// takes the next window once the slot it needs is free.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "conversion/frame_pass.h"
#include "conversion/heap_array.h"
#include "conversion/platform.h"
#include "conversion/window_plan.h"
#include "conversion/window_reading.h"

namespace tobrino {

// A window's outputs, from its conversion until they have gone to the sink.
struct Slot {
  HeapArray<std::uint8_t> out;           // every kept channel side by side
  FrameRange outputs;                    // its outputs
  std::int64_t framesSeen = 0;           // a stream: its frames read up to this window's
  std::atomic<std::int64_t> window{-1};  // the window whose outputs `out` holds
};

// The memory one thread of the pass takes: its reading and two windows'
// outputs.
std::size_t ThreadBytes(const FramePass& pass, const WindowPlan& plan);

// How many threads besides the calling one are worth starting: a thread for
// a few full windows of work, not for less, and no more than the windows'
// memory allows.
int HelperThreads(const FramePass& pass, const WindowPlan& plan, Threads& threads);

class PassSchedule {
 public:
  // Reads window w with the reading and converts it into the slot; what it
  // reads from a stream, it reads in window order, one thread at a time
  // (ReadInTurn).
  using Fill =
      std::function<void(PassSchedule& schedule, std::int64_t w, Slot& slot, Reading& reading)>;

  // Slots and readings for `helpers` threads besides the calling one, with
  // room for `outputsPerWindow` outputs of `kept` channels; throws
  // std::bad_alloc when the memory cannot be had. `helpers` becomes 0 where
  // the platform has no counts to wait with.
  PassSchedule(const WindowReader& reader, const Fill& fill, Threads& threads, int& helpers,
               std::int64_t outputsPerWindow, std::size_t kept);

  Reading& ReadingOf(int thread) { return readings_[static_cast<std::size_t>(thread)]; }
  Slot& SlotOf(std::int64_t w) { return slots_[static_cast<std::size_t>(w) % slots_.size()]; }
  std::vector<Reading>& readings() { return readings_; }

  // Takes windows that no thread has taken yet and converts them, until none
  // is left or the pass stops. The work of each helper thread.
  void TakeWindows(Reading& reading);
  // Waits until window `w`, the next to be delivered, is converted, taking
  // windows on this thread meanwhile, and asking the calling thread's
  // whileWaiting (where set) while it waits for another thread's: that one
  // never gives the wait up, it leaves by an exception.
  void WaitForWindow(std::int64_t w);
  // Window `delivered` - 1 has gone to the sink: its slot is free.
  void Freed(std::int64_t delivered);
  // Tells the other threads to stop and wakes those that wait.
  void Stop();
  bool stopped() const { return stop_.load(std::memory_order_relaxed); }

  // Reads a stream's window w in its turn, asking `whileWaiting` (where
  // set) while the turn is another's; false when the pass has stopped.
  bool ReadInTurn(std::int64_t w, const WhileWaiting& whileWaiting,
                  const std::function<void()>& read);

 private:
  int slots() const { return static_cast<int>(slots_.size()); }
  bool TakeOneWithoutWaiting(std::int64_t delivered);
  void Finish(std::int64_t w, Reading& reading);

  const WindowReader& reader_;
  const Fill& fill_;
  std::vector<Slot> slots_;
  std::vector<Reading> readings_;          // each thread's
  std::atomic<std::int64_t> next_{0};      // the first window no thread has taken
  std::atomic<std::int64_t> finished_{0};  // windows converted
  std::atomic<bool> stop_{false};
  std::unique_ptr<ReadyCount> finishedCount_;  // set while other threads convert
  std::unique_ptr<ReadyCount> freedCount_;     // windows gone to the sink
  std::unique_ptr<ReadyCount> readTurn_;       // a stream: the window to read next
};

}  // namespace tobrino
