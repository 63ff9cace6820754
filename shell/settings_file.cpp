/*
 * Builds the settings file's path from the executable's path, and turns the file's bytes into
 * three flags of 0 or 1. Both functions work only on what they are handed and open no file
 * themselves.
 */
#include "shell/settings_file.h"

#include "shell/ini_file.h"

namespace tobrino {

std::optional<std::string> IniPathFromModulePath(std::string_view modulePath, char separator,
                                                 CharWidthFn charWidth) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(modulePath.data());
  std::size_t directory = 0;  // length up to and including the last separator
  for (std::size_t i = 0; i < modulePath.size();) {
    // The width must be at least 1 while bytes remain, or the loop would never advance.
    const std::size_t width = charWidth(bytes + i, modulePath.size() - i);
    if (width == 1 && modulePath[i] == separator) directory = i + 1;
    i += width;
  }
  std::string path(modulePath.substr(0, directory));
  path += kIniName;
  // With the terminator counted, 1023 bytes still fit and 1024 do not.
  if (path.size() + 1 > kIniPathCapacity) return std::nullopt;
  return path;
}

RunSettings ReadRunSettings(const std::optional<std::string>& content, std::int32_t fallback) {
  const std::string text = content ? ini::DecodeFile(*content).text : std::string();
  auto flag = [&](const char* key) -> std::int32_t {
    // The fallback goes through the same test as a stored number, so -1 gives 0 and 5 gives 1.
    const std::int32_t value = content ? ini::GetInt(text, kIniSection, key, fallback) : fallback;
    return value > 0 ? 1 : 0;
  };
  RunSettings settings;
  settings.WarnOverWrite = flag(kKeyWarnOverWrite);
  settings.Message = flag(kKeyMessage);
  settings.ConvertToMono = flag(kKeyConvertToMono);
  return settings;
}

}  // namespace tobrino
