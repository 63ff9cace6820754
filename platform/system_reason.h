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

// The system's errors for the refusals of the writing rules.
struct DenialErrors {
  SystemError denied;    // Denial::kDenied
  SystemError isFolder;  // Denial::kIsFolder
  SystemError notAFile;  // Denial::kNotAFile
  SystemError notFound;  // Denial::kNotFound
  SystemError loop;      // Denial::kLoop
};
extern const DenialErrors kErrorsOfDenials;

}  // namespace tobrino
