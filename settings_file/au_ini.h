// au.ini in one place: where it is, its keys and their defaults, reading,
// writing and printing the flags.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "conversion/run_settings.h"

namespace tobrino {

inline constexpr char kIniSection[] = "Parameters";
inline constexpr char kKeyWarnOverWrite[] = "WarnOverWrite";
inline constexpr char kKeyMessage[] = "Message";
inline constexpr char kKeyConvertToMono[] = "ConvertToMono";
inline constexpr char kKeyStandardMuLaw[] = "StandardMuLaw";
inline constexpr char kIniName[] = "au.ini";
// The IniPath buffer's size, terminator included.
inline constexpr std::size_t kIniPathCapacity = 1024;

// The number of bytes of the character at `text` in the module path's
// encoding; `available` bytes follow, at least 1.
using PathCharWidthFn = std::size_t (*)(const unsigned char* text, std::size_t available);

// The executable's directory (up to and including its last `separator`)
// followed by "au.ini"; "au.ini" alone when the path holds no separator. The
// path is read character by character, so that the second byte of a
// double-byte character (0x5C in ソ, say) is never taken for a separator.
// nullopt when the result and its terminator do not fit the 1024-byte buffer.
std::optional<std::string> IniPathFromModulePath(std::string_view modulePath, char separator,
                                                 PathCharWidthFn charWidth);

// The three flags as a flag reads: on when the key's number is above 0, the
// key missing (or the whole file, when `content` is nullopt) giving `fallback`.
// `content` is the file's bytes, in any encoding that ini::DecodeFile reads.
// The keys are read in the order WarnOverWrite, Message, ConvertToMono, then
// StandardMuLaw, which is read the same way but is off when it is missing
// whatever `fallback` says: a file without the key, or none at all, gives the
// program's own companding.
RunSettings ReadRunSettings(const std::optional<std::string>& content, bool fallback);

// `content` (a file's bytes, as ReadRunSettings takes them) with the three
// keys of [Parameters] set to "1" or "0", in the order WarnOverWrite,
// Message, ConvertToMono; every other line kept, and the file's encoding and
// byte-order mark with them. `newline` ends the lines added to a file that
// has none yet.
std::string SettingsFileText(std::string_view content, const RunSettings& settings,
                             std::string_view newline);

// The three flags as lines a script can read: "WarnOverWrite=1" and so on.
std::string SettingsPrintout(const RunSettings& settings);

}  // namespace tobrino
