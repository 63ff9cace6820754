// File names between the conversion, which carries them as escaped ANSI
// names (frontend/escaped_names.h), and the wide functions of Windows.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "frontend/escaped_names.h"

namespace tobrino::win32 {

// The system's ANSI code page (CP_ACP), exactly: no best-fit stand-ins.
const CodePage& AnsiCodePage();

std::wstring WideFromName(std::string_view name);
std::string NameFromWide(std::wstring_view wide);

// A text of the tables (UTF-8) as a name, so that a message made of a name
// and a text is one name.
std::string NameFromUtf8(const char* utf8);

// A lead byte of the system's ANSI code page takes the byte after it.
std::size_t AnsiCharWidth(const unsigned char* text, std::size_t available);

// The width of the character at `text` in a name: five bytes for an escape,
// else as the ANSI code page's lead bytes say.
std::size_t NameCharWidth(const unsigned char* text, std::size_t available);

}  // namespace tobrino::win32
