#include "platform/win32/wide_names.h"

#include <windows.h>

#include "platform/win32/ui/ui.h"

namespace tobrino::win32 {

namespace {

std::string EncodeUnit(char16_t unit) {
  const wchar_t wide = static_cast<wchar_t>(unit);
  if (wide == 0) return {};
  // A code page of UTF-8 takes neither the flag nor the question.
  const bool utf8 = GetACP() == CP_UTF8;
  char bytes[8];
  BOOL usedDefault = FALSE;
  const int n = WideCharToMultiByte(CP_ACP, utf8 ? 0 : WC_NO_BEST_FIT_CHARS, &wide, 1, bytes,
                                    sizeof bytes, nullptr, utf8 ? nullptr : &usedDefault);
  if (n <= 0 || usedDefault) return {};
  // Some units share their bytes with another one (a one-way mapping): only
  // bytes that give this very unit back stand for it.
  wchar_t back[4];
  const int m = MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, bytes, n, back, 4);
  if (m != 1 || back[0] != wide) return {};
  return std::string(bytes, static_cast<std::size_t>(n));
}

std::u16string DecodeBytes(std::string_view bytes) {
  const std::wstring wide = WideFromCodePage(CP_ACP, bytes);
  return std::u16string(wide.begin(), wide.end());
}

}  // namespace

const CodePage& AnsiCodePage() {
  static const CodePage codePage{EncodeUnit, DecodeBytes};
  return codePage;
}

std::wstring WideFromName(std::string_view name) {
  const std::u16string text = Utf16FromName(name, AnsiCodePage());
  return std::wstring(text.begin(), text.end());
}

std::string NameFromWide(std::wstring_view wide) {
  return NameFromUtf16(std::u16string(wide.begin(), wide.end()), AnsiCodePage());
}

std::string NameFromUtf8(const char* utf8) {
  return NameFromWide(WideFromUtf8(utf8));
}

std::size_t AnsiCharWidth(const unsigned char* text, std::size_t available) {
  return (IsDBCSLeadByte(text[0]) && available >= 2 && text[1] != 0) ? 2 : 1;
}

std::size_t NameCharWidth(const unsigned char* text, std::size_t available) {
  return EscapedCharWidth(text, available, AnsiCharWidth);
}

}  // namespace tobrino::win32
