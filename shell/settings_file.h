// au.ini: where it is and what it holds.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "conversion/run.h"

namespace tobrino {

inline constexpr char kIniSection[] = "Parameters";
inline constexpr char kKeyWarnOverWrite[] = "WarnOverWrite";
inline constexpr char kKeyMessage[] = "Message";
inline constexpr char kKeyConvertToMono[] = "ConvertToMono";
inline constexpr char kIniName[] = "au.ini";
// The IniPath buffer's size, terminator included.
inline constexpr std::size_t kIniPathCapacity = 1024;

// The executable's directory (up to and including its last `separator`)
// followed by "au.ini"; "au.ini" alone when the path holds no separator. The
// path is read character by character, so that the second byte of a
// double-byte character (0x5C in ソ, say) is never taken for a separator.
// nullopt when the result and its terminator do not fit the 1024-byte buffer.
std::optional<std::string> IniPathFromModulePath(std::string_view modulePath, char separator,
                                                 CharWidthFn charWidth);

// The three flags as a flag reads: on when the key's number is above 0, the
// key missing (or the whole file, when `content` is nullopt) giving `fallback`.
// `content` is the file's bytes, in any encoding that ini::DecodeFile reads.
// The keys are read in the order WarnOverWrite, Message, ConvertToMono.
RunSettings ReadRunSettings(const std::optional<std::string>& content, std::int32_t fallback);

}  // namespace tobrino
