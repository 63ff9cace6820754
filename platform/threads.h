// The system's threads for the conversion (conversion/platform.h).
#pragma once

#include <functional>
#include <memory>

#include "conversion/platform.h"

namespace tobrino {

// Large buffers taken from the system and given back to it as they are
// freed, so that the threads of a batch do not each keep the last windows
// they freed: the C library of the terminal command keeps freed buffers in
// each thread's heap once it has seen one freed, the Windows heap gives large
// blocks back by itself. Called once, before the run.
void GiveLargeBuffersBack();

class SystemThreads final : public Threads {
 public:
  std::unique_ptr<WorkerThread> Start(std::function<void()> work) override;
  std::unique_ptr<ReadyCount> NewReadyCount() override;
  // The processors this process may run on.
  int Concurrency() override;
};

}  // namespace tobrino
