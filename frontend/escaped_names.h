// File names on Windows as the conversion carries them: the bytes of the
// system's ANSI code page, exactly as the ANSI functions take them, except
// that a UTF-16 unit the code page cannot hold is written as the byte 0xFF
// followed by the unit's four hexadecimal digits (upper case), "café" in
// code page 932 being "caf\xFF" "00E9".
//
// So a name that the code page can represent is its very ANSI bytes: the
// messages, the limits (1023 bytes for the output name, the 512-byte message
// that names a missing file) and the place where a long name is shortened
// count those bytes. Any other name converts as well, each unit outside the
// code page counting five bytes in those limits. 0xFF is never the second
// byte of a double-byte character (in any of the platform's code pages), and
// where a code page has a character of its own for 0xFF alone, that character
// is written escaped too, so an escape is always recognised for what it is.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "frontend/char_width.h"

namespace tobrino {

inline constexpr unsigned char kNameEscape = 0xFF;
inline constexpr std::size_t kNameEscapeWidth = 5;

// The ANSI code page, as the names need it.
struct CodePage {
  // The code page's bytes for one UTF-16 unit (never a surrogate), or an
  // empty text when it has none that give that unit back exactly.
  std::string (*encode)(char16_t unit);
  // The UTF-16 units of bytes that hold no escape.
  std::u16string (*decode)(std::string_view bytes);
};

// The name of a UTF-16 text.
std::string NameFromUtf16(std::u16string_view text, const CodePage& codePage);

// The UTF-16 text of a name. A 0xFF that starts no whole escape is an
// ordinary byte of the code page.
std::u16string Utf16FromName(std::string_view name, const CodePage& codePage);

// The unit of the escape that starts at `text` (`available` bytes), if one does.
std::optional<char16_t> EscapeAt(const unsigned char* text, std::size_t available);

// The width of the character at `text`: an escape is one character of five
// bytes; anything else is as `plain`, the code page's own, says.
std::size_t EscapedCharWidth(const unsigned char* text, std::size_t available, CharWidthFn plain);

}  // namespace tobrino
