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

// `content` with `key` in `section` set to `value`, every other byte kept:
// - the value of the key in the first section of that name (the one the reader
//   reads) is replaced in place, the blanks around it, the key's spelling and
//   the line's ending kept;
// - a missing key is added after the section's last line that is neither blank
//   nor a comment (or after the section's header when it has none);
// - a missing section is added at the end, followed by the key.
// An added line ends as the content's first line does ("\r\n" or "\n"), or with
// `newline` when the content has no line ending yet; a last line without a line
// feed gets one only when a line is added after it. `section`, `key` and `value`
// must not hold a line feed or a carriage return.
std::string SetValue(std::string_view content, std::string_view section, std::string_view key,
                     std::string_view value, std::string_view newline);

}  // namespace tobrino::ini
