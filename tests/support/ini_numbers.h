// A settings file's number read from its stored bytes, as the private-profile
// functions read it, for tests that compare it with them.
#pragma once

#include <cstdint>
#include <string_view>

#include "settings_file/ini_file.h"

namespace tobrino::testing {

// ini::GetInt on the text of the file's bytes, in whatever encoding
// ini::DecodeFile reads.
inline std::int32_t GetFileInt(std::string_view file, std::string_view section,
                               std::string_view key, std::int32_t fallback) {
  return ini::GetInt(ini::DecodeFile(file).text, section, key, fallback);
}

}  // namespace tobrino::testing
