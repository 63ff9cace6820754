/*
 * Finds au.ini beside the executable and converts between its text and the run flags. Reading
 * decodes the bytes once and looks every key up in that one text; writing goes through
 * ini::SetFileValues, so the rest of the file survives. StandardMuLaw is read here but neither
 * written nor printed, so a line for it in the file stays as it was when the other flags are
 * saved.
 */
#include "settings_file/au_ini.h"

#include <utility>

#include "settings_file/ini_file.h"

namespace tobrino {

std::optional<std::string> IniPathFromModulePath(std::string_view modulePath, char separator,
                                                 PathCharWidthFn charWidth) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(modulePath.data());
  std::size_t directory = 0;  // length up to and including the last separator
  for (std::size_t i = 0; i < modulePath.size();) {
    const std::size_t width = charWidth(bytes + i, modulePath.size() - i);
    // With '\' as separator, "C:\a\b.exe" leaves directory at 5 and gives "C:\a\au.ini". charWidth
    // must return at least 1, or the loop would not advance.
    if (width == 1 && modulePath[i] == separator) directory = i + 1;
    i += width;
  }
  std::string path(modulePath.substr(0, directory));
  path += kIniName;
  // The 1 is the terminator, so the longest path returned has 1023 bytes.
  if (path.size() + 1 > kIniPathCapacity) return std::nullopt;
  return path;
}

RunSettings ReadRunSettings(const std::optional<std::string>& content, bool fallback) {
  const std::string text = content ? ini::DecodeFile(*content).text : std::string();
  auto flag = [&](const char* key, bool missing) {
    // As a number, `missing` is 1 or 0. A key with an empty value takes it too, but "Message=no"
    // reads as 0 and is off.
    const std::int32_t value = content ? ini::GetInt(text, kIniSection, key, missing) : missing;
    return value > 0;
  };
  RunSettings settings;
  settings.WarnOverWrite = flag(kKeyWarnOverWrite, fallback);
  settings.Message = flag(kKeyMessage, fallback);
  settings.ConvertToMono = flag(kKeyConvertToMono, fallback);
  settings.StandardMuLaw = flag(kKeyStandardMuLaw, false);
  return settings;
}

std::string SettingsFileText(std::string_view content, const RunSettings& settings,
                             std::string_view newline) {
  auto value = [](bool on) { return on ? "1" : "0"; };
  return ini::SetFileValues(content, kIniSection,
                            {{kKeyWarnOverWrite, value(settings.WarnOverWrite)},
                             {kKeyMessage, value(settings.Message)},
                             {kKeyConvertToMono, value(settings.ConvertToMono)}},
                            newline);
}

std::string SettingsPrintout(const RunSettings& settings) {
  std::string out;
  for (const auto& [key, on] :
       {std::pair<const char*, bool>{kKeyWarnOverWrite, settings.WarnOverWrite},
        {kKeyMessage, settings.Message},
        {kKeyConvertToMono, settings.ConvertToMono}}) {
    out += std::string(key) + "=" + (on ? "1" : "0") + "\n";
  }
  return out;
}

}  // namespace tobrino
