/*
 * Turns a run's outcome into success or failure through AllDone.
 */
#include "frontend/exit_code.h"

namespace tobrino {

int RunExitCode(const RunOutcome& outcome, std::size_t count) {
  return outcome.AllDone(count) ? kExitAllDone : kExitNotAllDone;
}

}  // namespace tobrino
