// The system's threads for the conversion (conversion/platform.h).
#pragma once

#include <functional>
#include <memory>

#include "conversion/platform.h"

namespace tobrino {

class SystemThreads final : public Threads {
 public:
  std::unique_ptr<WorkerThread> Start(std::function<void()> work) override;
  std::unique_ptr<ReadyCount> NewReadyCount() override;
  // The processors this process may run on.
  int Concurrency() override;
};

}  // namespace tobrino
