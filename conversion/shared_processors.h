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

#include "conversion/changes.h"
#include "conversion/platform.h"

namespace tobrino {

class SharedProcessors {
 public:
  // `processors` threads at once, whose windows take `bytes` together;
  // `changes` hears of every share given back.
  SharedProcessors(int processors, std::size_t bytes, Changes& changes);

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
  Changes& changes_;
  std::atomic<std::uint64_t> used_{0};
};

// The threads of one file's pass: each helper it starts takes a share, and
// gives it back when its work returns; none is started without one.
class PassThreads final : public Threads {
 public:
  PassThreads(Threads& threads, SharedProcessors& shared, std::size_t bytes)
      : threads_(threads), shared_(shared), bytes_(bytes) {}

  std::unique_ptr<WorkerThread> Start(std::function<void()> work) override;
  // The pass's own thread and the helpers that could start now.
  int Concurrency() override { return 1 + shared_.Free(bytes_); }
  std::unique_ptr<ReadyCount> NewReadyCount() override { return threads_.NewReadyCount(); }

 private:
  Threads& threads_;
  SharedProcessors& shared_;
  const std::size_t bytes_;
};

}  // namespace tobrino
