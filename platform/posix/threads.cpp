// Threads of the standard library.
#include "platform/threads.h"

#include <malloc.h>
#include <sched.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>

namespace tobrino {

namespace {

class Worker final : public WorkerThread {
 public:
  explicit Worker(std::function<void()> work) : thread_(std::move(work)) {}
  // Waits for the work to end, so whatever the work refers to has to outlive this object.
  ~Worker() override { thread_.join(); }

 private:
  std::thread thread_;
};

class Count final : public ReadyCount {
 public:
  void Raise(std::int64_t count) override {
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      // The count never falls: Raise(5) after Raise(8) leaves 8, so raises may come out of order.
      count_ = std::max(count_, count);
    }
    // Waiters may want different counts, so all are woken and each tests its own.
    changed_.notify_all();
  }
  void WaitFor(std::int64_t count) override {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [&] { return count_ >= count; });
  }
  bool WaitForAtMost(std::int64_t count, int milliseconds) override {
    std::unique_lock<std::mutex> lock(mutex_);
    // When the time runs out the result is the condition's value at that moment: false means the
    // count was still too low.
    return changed_.wait_for(lock, std::chrono::milliseconds(milliseconds),
                             [&] { return count_ >= count; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::int64_t count_ = 0;
};

}  // namespace

void GiveLargeBuffersBack() {
#ifdef M_MMAP_THRESHOLD
  // Set once, the threshold stays where it is: a window's reading (about
  // 1 MiB) is above it, a short file's buffers below, where the heap has
  // them again at once.
  mallopt(M_MMAP_THRESHOLD, 256 * 1024);
#endif
}

std::unique_ptr<WorkerThread> SystemThreads::Start(std::function<void()> work) {
  try {
    return std::make_unique<Worker>(std::move(work));
  } catch (const std::system_error&) {
    // The standard library throws this when the system cannot start a thread; the work has not run
    // then.
    return nullptr;
  }
}

std::unique_ptr<ReadyCount> SystemThreads::NewReadyCount() {
  return std::make_unique<Count>();
}

int SystemThreads::Concurrency() {
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  // A process held to 2 of 16 processors gets 2 here, where the count of the hardware would give
  // 16.
  if (::sched_getaffinity(0, sizeof allowed, &allowed) == 0)
    return std::max(1, CPU_COUNT(&allowed));
  // hardware_concurrency gives 0 where it cannot tell.
  return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}

}  // namespace tobrino
