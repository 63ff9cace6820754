/*
 * Chooses the path of au.ini for the terminal command from the path beside the binary and two
 * folder strings, asking about the disk only through `exists`. It creates no folder.
 */
#include "settings_file/settings_location.h"

#include "settings_file/au_ini.h"

namespace tobrino {

std::optional<std::string> UserConfigFolder(const char* xdgConfigHome, const char* home) {
  if (xdgConfigHome != nullptr && xdgConfigHome[0] == '/') return std::string(xdgConfigHome);
  if (home != nullptr && home[0] != '\0') {
    std::string folder = home;
    if (folder.back() != '/') folder += '/';
    return folder + ".config";
  }
  return std::nullopt;
}

std::optional<std::string> TerminalIniPath(const std::optional<std::string>& besideBinary,
                                           const std::function<bool(const std::string&)>& exists,
                                           const char* xdgConfigHome, const char* home) {
  // Without a path beside the binary, `exists` is not called.
  if (besideBinary && exists(*besideBinary)) return besideBinary;
  const std::optional<std::string> config = UserConfigFolder(xdgConfigHome, home);
  if (!config) return besideBinary;
  std::string folder = *config;
  if (folder.back() != '/') folder += '/';
  // A home of "/home/u" gives "/home/u/.config/tobrino/au.ini".
  return folder + "tobrino/" + kIniName;
}

}  // namespace tobrino
