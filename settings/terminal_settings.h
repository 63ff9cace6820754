// The settings mode of the terminal front end.
#pragma once

#include <optional>
#include <string>

namespace tobrino {

// Shows and edits the three settings of au.ini at `iniPath`; returns the exit code.
int RunTerminalSettings(const std::optional<std::string>& iniPath);

}  // namespace tobrino
