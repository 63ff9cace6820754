// A change that the threads of a batch wait for: a file's turn, a share of
// the processors given back, a file's intents told, the batch stopped.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <utility>

#include "conversion/platform.h"

namespace tobrino {

// Each waiter notes what it has seen, looks at what it waits for, and sleeps
// until the next change after that; every change wakes every waiter.
class Changes {
 public:
  explicit Changes(std::unique_ptr<ReadyCount> count) : count_(std::move(count)) {}
  std::int64_t Seen() const { return changes_.load(std::memory_order_acquire); }
  // Returns after the first change after `seen`.
  void WaitPast(std::int64_t seen) { count_->WaitFor(seen + 1); }
  void Changed() { count_->Raise(changes_.fetch_add(1, std::memory_order_acq_rel) + 1); }

  // Waits until `done()` holds; false, at once, once `stopped()` holds.
  template <class Done, class Stopped>
  bool WaitUntil(Done&& done, Stopped&& stopped) {
    for (;;) {
      const std::int64_t seen = Seen();
      if (stopped()) return false;
      if (done()) return true;
      WaitPast(seen);
    }
  }

 private:
  std::unique_ptr<ReadyCount> count_;
  std::atomic<std::int64_t> changes_{0};
};

}  // namespace tobrino
