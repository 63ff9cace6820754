// Reading (and writing) the Windows private-profile format: "[Section]" lines
// and "key=value" lines; section and key names match regardless of case.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tobrino::ini {

// The value of `key` in `section`, blanks around it removed; nullopt when the
// section or the key is missing.
std::optional<std::string_view> FindValue(std::string_view content, std::string_view section,
                                          std::string_view key);

// A value read as a number the way the private-profile functions read it:
// leading blanks, an optional sign, then decimal digits up to the first other
// byte. A value with no digits gives 0.
std::int32_t ParseInt(std::string_view value);

// The key's number, or `fallback` when the key is missing or its value empty.
std::int32_t GetInt(std::string_view content, std::string_view section, std::string_view key,
                    std::int32_t fallback);

}  // namespace tobrino::ini
