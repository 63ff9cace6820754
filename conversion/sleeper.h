// One thread's sleep while it waits for the others of a batch: for its file's
// turn, a share of the processors, a file's intents. A thread that changes
// what another may wait for wakes it, and only when it sleeps.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <utility>

#include "conversion/platform.h"

namespace tobrino {

class Sleeper {
 public:
  explicit Sleeper(std::unique_ptr<ReadyCount> count) : count_(std::move(count)) {}

  // Returns once `done()` holds, sleeping until woken while it does not.
  // What `done` looks at is written before its writer calls Wake (both in
  // the one order of all threads), so that no wakening is lost.
  template <class Done>
  void WaitUntil(Done&& done) {
    for (;;) {
      const std::int64_t seen = wakings_.load();
      asleep_.store(true);
      if (done()) break;
      count_->WaitFor(seen + 1);
    }
    asleep_.store(false);
  }
  void Wake() {
    if (asleep_.load()) count_->Raise(wakings_.fetch_add(1) + 1);
  }

  // What a worker waits for, so that only those it concerns wake it: the turn
  // of this file (none: INT64_MAX), a share of the processors.
  std::atomic<std::int64_t> wantsTurn{INT64_MAX};
  std::atomic<bool> wantsShare{false};

 private:
  std::unique_ptr<ReadyCount> count_;
  std::atomic<std::int64_t> wakings_{0};
  std::atomic<bool> asleep_{false};
};

}  // namespace tobrino
