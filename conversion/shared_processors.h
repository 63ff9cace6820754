// The processors and the windows' memory that the files of a batch share:
// every thread that converts, a file's own or a helper of its pass, holds a
// processor and the memory of its window while it does, so that the files
// side by side keep the machine busy and no more, and their windows together
// stay within what one file's may take.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

#include "conversion/platform.h"

namespace tobrino {

class SharedProcessors {
 public:
  // `processors` threads at once, whose windows take `bytes` together;
  // `given` is called after every share given back.
  SharedProcessors(int processors, std::size_t bytes, std::function<void()> given);

  // Takes a processor and `bytes` where both are free; false where not.
  bool TryTake(std::size_t bytes);
  // Takes them whatever is free: the file at its turn never waits.
  void Take(std::size_t bytes);
  void Give(std::size_t bytes);
  // How many more threads of `bytes` each could take their share now.
  int Free(std::size_t bytes) const;

 private:
  // Processors in the high bits, KiB of memory in the low ones, so that both
  // are taken at once.
  static constexpr int kProcessorShift = 40;
  static std::uint64_t Share(std::size_t bytes);

  const std::uint64_t processors_;
  const std::uint64_t kib_;
  const std::function<void()> given_;
  std::atomic<std::uint64_t> used_{0};
};

// The threads of one file's pass. Its helpers' shares are taken before the
// pass plans its threads, so that it plans those it will have (each helper
// with its reading and windows) and no more; each helper gives its share back
// when its work returns, and the pass the shares of helpers it did not start.
class PassThreads final : public Threads {
 public:
  // `helpers`: the shares taken for the pass's helpers, of `bytes` each.
  PassThreads(Threads& threads, SharedProcessors& shared, std::size_t bytes, int helpers)
      : threads_(threads), shared_(shared), bytes_(bytes), helpers_(helpers) {}
  ~PassThreads() override;

  std::unique_ptr<WorkerThread> Start(std::function<void()> work) override;
  // The pass's own thread and its helpers.
  int Concurrency() override { return 1 + helpers_; }
  std::unique_ptr<ReadyCount> NewReadyCount() override { return threads_.NewReadyCount(); }

 private:
  Threads& threads_;
  SharedProcessors& shared_;
  const std::size_t bytes_;
  int helpers_;  // shares taken and not yet handed to a helper
};

}  // namespace tobrino
