#include "settings/posix/terminal_settings.h"

#include <unistd.h>

#include <cstdio>

#include "settings/settings_editor.h"
#include "settings/settings_screen.h"
#include "shell/posix/tty.h"
#include "shell/settings_file.h"
#include "shell/settings_store.h"

namespace tobrino {

int RunTerminalSettings(const std::optional<std::string>& iniPath) {
  FileSettingsStore store;
  if (::isatty(STDIN_FILENO) == 1) {
    PosixTerminal terminal(PosixTerminal::Output::kTerminal);
    if (terminal.CanAsk()) return RunSettingsScreen(terminal, store, iniPath);
  }
  const RunSettings settings = LoadSettings(store, iniPath);
  std::printf("%s=%d\n%s=%d\n%s=%d\n", kKeyWarnOverWrite, settings.WarnOverWrite, kKeyMessage,
              settings.Message, kKeyConvertToMono, settings.ConvertToMono);
  return 0;
}

}  // namespace tobrino
