// The system's words for an error, as the messages give them after their own
// text: in the user's language where the system has it, as a name the
// conversion carries (on Windows an escaped name, frontend/escaped_names.h).
#pragma once

#include <string>

#include "platform/writing_rules.h"

namespace tobrino {

// An error as the system numbers it: errno on POSIX, GetLastError on Windows.
using SystemError = unsigned long;

// The words for `error`; empty for 0 (no error).
std::string SystemReason(SystemError error);

// The system's error for a refusal of the writing rules.
SystemError ErrorOf(Denial denial);

}  // namespace tobrino
