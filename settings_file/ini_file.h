// Reading (and writing) the Windows private-profile format: "[Section]" lines
// and "key=value" lines; section and key names match regardless of case.
//
// The functions on `content` work on a file's text; those on `file` take the
// file's bytes as they are stored, in any of the encodings that the
// private-profile functions read, and keep that encoding when they write.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace tobrino::ini {

// The value of `key` in `section`, blanks around it removed, and then one
// pair of equal quotes around it (`"1"` or `'1'`, not `"1'`); nullopt when the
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
//   reads) is replaced in place, quotes around it included; the blanks around
//   it, the key's spelling and the line's ending are kept;
// - a missing key is added after the section's last line that is neither blank
//   nor a comment (or after the section's header when it has none);
// - a missing section is added at the end, followed by the key.
// An added line ends as the content's first line does ("\r\n" or "\n"), or with
// `newline` when the content has no line ending yet; a last line without a line
// feed gets one only when a line is added after it. `section`, `key` and `value`
// must not hold a line feed or a carriage return.
std::string SetValue(std::string_view content, std::string_view section, std::string_view key,
                     std::string_view value, std::string_view newline);

// How a file's text is stored, told by its byte-order mark. A file without one
// is text in the ANSI code page (a UTF-16 file without a mark among them, as
// the private-profile functions take it).
enum class Encoding {
  kAnsi,     // no mark: the bytes are the text
  kUtf8,     // EF BB BF, then UTF-8
  kUtf16Le,  // FF FE, then little-endian UTF-16
  kUtf16Be,  // FE FF, then big-endian UTF-16
};

// A file as text for the functions above. Only ASCII bytes carry meaning in
// the format, so UTF-16 is turned into UTF-8, where no other character holds
// an ASCII byte; an unpaired surrogate takes the three bytes that UTF-8 would
// give its code point, so that every code unit comes back as it was.
struct FileText {
  Encoding encoding = Encoding::kAnsi;
  std::string text;      // without the byte-order mark
  std::string trailing;  // the odd last byte of a UTF-16 file, kept as it is
};

FileText DecodeFile(std::string_view file);
// The bytes of `text` in its encoding, mark first: DecodeFile's result gives
// back the very bytes that it was decoded from. Bytes of a UTF-16 file's text
// that are not UTF-8 become U+FFFD.
std::string EncodeFile(const FileText& text);

// The file with SetValue applied for each key and value in turn, in the
// file's own encoding and byte-order mark; `newline` as for SetValue.
std::string SetFileValues(
    std::string_view file, std::string_view section,
    std::initializer_list<std::pair<std::string_view, std::string_view>> values,
    std::string_view newline);

}  // namespace tobrino::ini
