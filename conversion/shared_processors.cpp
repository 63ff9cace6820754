/*
 * Keeps the processors and window memory in use as one atomic number, which TryTake raises within
 * the limits and Take regardless of them. PassThreads hands a share taken beforehand to each
 * helper it starts, which gives it back when its work ends. A share must be given back with the
 * byte count it was taken with, or the total drifts.
 */
#include "conversion/shared_processors.h"

#include <algorithm>
#include <utility>

namespace tobrino {

namespace {

constexpr std::uint64_t kKib = 1024;

}  // namespace

SharedProcessors::SharedProcessors(int processors, std::size_t bytes, std::function<void()> given)
    : processors_(static_cast<std::uint64_t>(std::max(processors, 1))),
      kib_(bytes / kKib),
      given_(std::move(given)) {}

// Rounds up, so 1025 bytes count as 2 KiB, while the constructor rounds the limit down.
std::uint64_t SharedProcessors::Share(std::size_t bytes) {
  return (std::uint64_t{1} << kProcessorShift) + (bytes + kKib - 1) / kKib;
}

bool SharedProcessors::TryTake(std::size_t bytes) {
  const std::uint64_t share = Share(bytes);
  constexpr std::uint64_t kMemory = (std::uint64_t{1} << kProcessorShift) - 1;
  // In the one order of all threads, so that a thread that finds nothing
  // free and sleeps hears of the next share given back (Sleeper).
  std::uint64_t used = used_.load();
  for (;;) {
    const std::uint64_t after = used + share;
    if ((after >> kProcessorShift) > processors_ || (after & kMemory) > kib_) return false;
    // A failed exchange reloads `used`, so the limits are tested again on the new value.
    if (used_.compare_exchange_weak(used, after)) return true;
  }
}

void SharedProcessors::Take(std::size_t bytes) {
  used_.fetch_add(Share(bytes), std::memory_order_acq_rel);
}

void SharedProcessors::Give(std::size_t bytes) {
  used_.fetch_sub(Share(bytes));
  if (given_) given_();
}

int SharedProcessors::Free(std::size_t bytes) const {
  constexpr std::uint64_t kMemory = (std::uint64_t{1} << kProcessorShift) - 1;
  const std::uint64_t used = used_.load(std::memory_order_relaxed);
  const std::uint64_t processors = used >> kProcessorShift;
  const std::uint64_t kib = used & kMemory;
  // Take can push the use past either limit; the unsigned subtractions below would then wrap.
  if (processors >= processors_ || kib >= kib_) return 0;
  std::uint64_t free = processors_ - processors;
  const std::uint64_t each = Share(bytes) & kMemory;
  // With 3 processors and 600 KiB free, at 250 KiB each, this gives 2.
  if (each > 0) free = std::min(free, (kib_ - kib) / each);
  return static_cast<int>(free);
}

PassThreads::~PassThreads() {
  for (; helpers_ > 0; --helpers_) shared_.Give(bytes_);
}

std::unique_ptr<WorkerThread> PassThreads::Start(std::function<void()> work) {
  if (helpers_ == 0) return nullptr;
  // The share goes back however the work returns.
  struct Held {
    SharedProcessors& shared;
    std::size_t bytes;
    ~Held() { shared.Give(bytes); }
  };
  SharedProcessors& shared = shared_;
  const std::size_t bytes = bytes_;
  std::unique_ptr<WorkerThread> thread = threads_.Start([work = std::move(work), &shared, bytes] {
    const Held held{shared, bytes};
    work();
  });
  // Without a thread the share stays counted here, for the destructor to give back.
  if (thread) --helpers_;
  return thread;
}

}  // namespace tobrino
