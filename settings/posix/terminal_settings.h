// The settings mode of the terminal front end.
#pragma once

#include <optional>
#include <string>

#include "frontend/user_texts.h"

namespace tobrino {

// Edits the three settings of au.ini at `iniPath` on the terminal when standard
// input is one and /dev/tty can be opened; otherwise prints them as
// "key=value" lines on standard output. Either way it first tells which file
// that is (on the terminal, or on standard error). Saving creates the folders
// the file needs. It speaks in the language and encoding of `texts` (the
// user's locale's, as the conversion does). Returns the exit code, 0.
int RunTerminalSettings(const std::optional<std::string>& iniPath, const UserTexts& texts);

}  // namespace tobrino
