#include "settings/terminal_settings.h"

#include <cstdio>

#include "shell/ini_file.h"
#include "shell/posix/posix_files.h"
#include "shell/settings_file.h"

namespace tobrino {

int RunTerminalSettings(const std::optional<std::string>& iniPath) {
  const std::optional<std::string> content = iniPath ? ReadWholeFile(*iniPath) : std::nullopt;
  const RunSettings settings = ReadRunSettings(content, 0);
  std::printf("%s=%d\n%s=%d\n%s=%d\n", kKeyWarnOverWrite, settings.WarnOverWrite, kKeyMessage,
              settings.Message, kKeyConvertToMono, settings.ConvertToMono);
  return 0;
}

}  // namespace tobrino
