#include "settings/posix/terminal_settings.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "frontend/terminal_host.h"
#include "frontend/texts.h"
#include "platform/posix/posix_files.h"
#include "platform/posix/tty.h"
#include "platform/system_reason.h"
#include "settings/settings_editor.h"
#include "settings/settings_screen.h"
#include "settings_file/au_ini.h"
#include "settings_file/settings_store.h"

namespace tobrino {

namespace {

// The settings file in the user's configuration folder, which may not be
// there yet: saving makes the folders it needs.
class FolderMakingStore final : public SettingsStore {
 public:
  SettingsFileRead Read(const std::string& path) override { return files_.Read(path); }
  bool Replace(const std::string& path, std::string_view content, std::string& reason) override {
    if (MakeFoldersFor(path)) return files_.Replace(path, content, reason);
    reason = SystemReason(static_cast<SystemError>(errno));
    return false;
  }
  std::string_view LineEnd() override { return files_.LineEnd(); }

 private:
  FileSettingsStore files_;
};

}  // namespace

int RunTerminalSettings(const std::optional<std::string>& iniPath, const UserTexts& texts) {
  FolderMakingStore store;
  const std::string which =
      iniPath ? std::string(kTerminalPrefix) + texts(text::kSettingsFileIs) + *iniPath + "\n" : "";
  if (::isatty(STDIN_FILENO) == 1) {
    PosixTerminal terminal(PosixTerminal::Output::kTerminal);
    if (terminal.CanAsk()) {
      terminal.Write(which);
      return RunSettingsScreen(terminal, store, iniPath, texts);
    }
  }
  // The values go to the standard output for a script to read; which file
  // they come from is for the user.
  std::fputs(which.c_str(), stderr);
  const RunSettings settings = LoadSettings(store, iniPath);
  std::fputs(SettingsPrintout(settings).c_str(), stdout);
  return 0;
}

}  // namespace tobrino
