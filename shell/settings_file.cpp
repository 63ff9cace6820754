#include "shell/settings_file.h"

#include "shell/ini_file.h"

namespace tobrino {

std::optional<std::string> IniPathFromModulePath(std::string_view modulePath, char separator) {
  const std::size_t last = modulePath.rfind(separator);
  std::string path(last == std::string_view::npos ? std::string_view()
                                                  : modulePath.substr(0, last + 1));
  path += kIniName;
  if (path.size() + 1 > kIniPathCapacity) return std::nullopt;
  return path;
}

RunSettings ReadRunSettings(const std::optional<std::string>& content, std::int32_t fallback) {
  auto flag = [&](const char* key) -> std::int32_t {
    const std::int32_t value =
        content ? ini::GetInt(*content, kIniSection, key, fallback) : fallback;
    return value > 0 ? 1 : 0;
  };
  RunSettings settings;
  settings.WarnOverWrite = flag(kKeyWarnOverWrite);
  settings.Message = flag(kKeyMessage);
  settings.ConvertToMono = flag(kKeyConvertToMono);
  return settings;
}

}  // namespace tobrino
