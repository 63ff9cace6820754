#include "conversion/pass_schedule.h"

#include <algorithm>

namespace tobrino {

namespace {

// More threads than this read no faster, and each takes a window.
constexpr int kMaxThreads = 8;
// The windows of all threads together take at most about this much memory.
constexpr std::size_t kAllWindows = std::size_t{24} << 20;

// The count of a stream's reading turns where the platform has no counts:
// with one thread, each turn comes in order by itself.
class OneThreadCount final : public ReadyCount {
 public:
  void Raise(std::int64_t) override {}
  void WaitFor(std::int64_t) override {}
  bool WaitForAtMost(std::int64_t, int) override { return true; }
};

// Waits until `count` reaches `target`, asking `whileWaiting` (where set)
// every kWaitStep or so; false when it gave the wait up.
bool WaitOn(ReadyCount& count, std::int64_t target, const WhileWaiting& whileWaiting) {
  if (!whileWaiting) {
    count.WaitFor(target);
    return true;
  }
  while (!count.WaitForAtMost(target, kWaitStep)) {
    if (!whileWaiting()) return false;
  }
  return true;
}

}  // namespace

std::size_t ThreadBytes(const FramePass& pass, const WindowPlan& plan) {
  const SampleLayout& layout = pass.layout;
  return plan.MaxFrames() * layout.FrameBytes() +
         2 * static_cast<std::size_t>(plan.OutputsPerWindow()) * layout.KeptChannels();
}

int HelperThreads(const FramePass& pass, const WindowPlan& plan, Threads& threads) {
  const SampleLayout& layout = pass.layout;
  const std::int64_t outputFrames = PassOutputFrames(pass, layout.frames);
  const std::int64_t perWindow = plan.OutputsPerWindow();
  const std::int64_t windows = (outputFrames + perWindow - 1) / perWindow;
  // A thread is worth starting for a few full windows of work, not for less.
  const std::int64_t fullWindows =
      std::max(outputFrames / kWindowOutputs,
               static_cast<std::int64_t>(static_cast<double>(layout.frames) *
                                         static_cast<double>(layout.FrameBytes()) / kWindowBytes));
  const std::size_t slotBytes = ThreadBytes(pass, plan);
  const auto affordable =
      static_cast<std::int64_t>(kAllWindows / std::max<std::size_t>(slotBytes, 1));
  const int others = static_cast<int>(
      std::min<std::int64_t>({threads.Concurrency(), kMaxThreads, windows, fullWindows,
                              std::max<std::int64_t>(affordable - 1, 1)}) -
      1);
  return std::max(others, 0);
}

PassSchedule::PassSchedule(const WindowReader& reader, const Fill& fill, Threads& threads,
                           int& helpers, std::int64_t outputsPerWindow, std::size_t kept)
    : reader_(reader), fill_(fill) {
  if (helpers > 0 || reader.stream()) {
    finishedCount_ = threads.NewReadyCount();
    freedCount_ = threads.NewReadyCount();
    readTurn_ = threads.NewReadyCount();
    if (!finishedCount_ || !freedCount_ || !readTurn_) {
      helpers = 0;
      finishedCount_.reset();
      freedCount_.reset();
    }
  }
  if (reader.stream() && !readTurn_) readTurn_ = std::make_unique<OneThreadCount>();
  // Outputs of two windows for each thread: they convert on while the
  // calling thread hands windows to the sink.
  slots_ = std::vector<Slot>(helpers > 0 ? 2 * static_cast<std::size_t>(helpers + 1) : 1);
  for (Slot& slot : slots_) slot.out.Allocate(static_cast<std::size_t>(outputsPerWindow) * kept);
  readings_.resize(static_cast<std::size_t>(helpers) + 1);
  for (Reading& reading : readings_) reader.Allocate(reading);
}

void PassSchedule::TakeWindows(Reading& reading) {
  while (!stopped()) {
    const std::int64_t w = next_.fetch_add(1, std::memory_order_relaxed);
    if (w >= reader_.windows()) return;
    freedCount_->WaitFor(w - slots() + 1);  // the slot's window before has gone to the sink
    if (stopped()) return;
    Finish(w, reading);
  }
}

// Converts the next window on the calling thread, where its slot is free;
// false when there is none to take now.
bool PassSchedule::TakeOneWithoutWaiting(std::int64_t delivered) {
  std::int64_t w = next_.load(std::memory_order_relaxed);
  for (;;) {
    if (w >= reader_.windows() || w >= delivered + slots()) return false;
    if (next_.compare_exchange_weak(w, w + 1, std::memory_order_relaxed)) break;
  }
  Finish(w, readings_.front());
  return true;
}

void PassSchedule::WaitForWindow(std::int64_t w) {
  const Slot& slot = SlotOf(w);
  for (;;) {
    // The count first, then the slot: a window that finishes in between
    // has raised the count past `seen`, so that the wait below returns.
    // (Read the other way round, the last window finishing in between
    // would leave it waiting for one more that never comes.)
    const std::int64_t seen = finished_.load(std::memory_order_acquire);
    if (slot.window.load(std::memory_order_acquire) == w) return;
    // The calling thread's whileWaiting does not give up: it leaves the
    // pass by an exception.
    if (!TakeOneWithoutWaiting(w) && finishedCount_) {
      WaitOn(*finishedCount_, seen + 1, readings_.front().whileWaiting);
    }
  }
}

void PassSchedule::Freed(std::int64_t delivered) {
  if (freedCount_) freedCount_->Raise(delivered);
}

void PassSchedule::Stop() {
  stop_.store(true, std::memory_order_relaxed);
  if (freedCount_) freedCount_->Raise(INT64_MAX);
  if (readTurn_) readTurn_->Raise(INT64_MAX);
  if (finishedCount_) finishedCount_->Raise(INT64_MAX);
}

bool PassSchedule::ReadInTurn(std::int64_t w, const WhileWaiting& whileWaiting,
                              const std::function<void()>& read) {
  if (!WaitOn(*readTurn_, w, whileWaiting)) return false;
  if (!stopped()) read();
  readTurn_->Raise(w + 1);
  return !stopped();
}

void PassSchedule::Finish(std::int64_t w, Reading& reading) {
  Slot& slot = SlotOf(w);
  slot.outputs = {};
  fill_(*this, w, slot, reading);
  slot.window.store(w, std::memory_order_release);
  const std::int64_t done = finished_.fetch_add(1, std::memory_order_acq_rel) + 1;
  if (finishedCount_) finishedCount_->Raise(done);
}

}  // namespace tobrino
