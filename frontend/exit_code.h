// How either program ends: its exit code.
#pragma once

#include <cstddef>

#include "conversion/host.h"

namespace tobrino {

inline constexpr int kExitAllDone = 0;     // every file written, or kept at the user's request
inline constexpr int kExitNotAllDone = 1;  // some file not written
inline constexpr int kExitUsageError = 2;  // the terminal command's arguments are wrong

// The exit code once a run of `count` files has ended. A file kept at the
// user's request (the answer to keep it, -n) is what the user wanted: no
// failure. A run stopped before its last file has not done them all.
int RunExitCode(const RunOutcome& outcome, std::size_t count);

}  // namespace tobrino
