#include "platform/posix/locale_texts.h"

#include <iconv.h>
#include <langinfo.h>
#include <locale.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <cwchar>

#include "frontend/char_width.h"

namespace tobrino {

namespace {

// The user's locale for its characters; the C locale where it is not
// installed.
locale_t CharacterLocale() {
  static const locale_t locale = ::newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(0));
  return locale;
}

// The code set a locale's name gives: what stands between "." and "@".
std::string CodeSetOfName() {
  const char* names[] = {std::getenv("LC_ALL"), std::getenv("LC_CTYPE"), std::getenv("LANG")};
  for (const char* name : names) {
    if (name == nullptr || *name == '\0') continue;
    const std::string locale = name;
    const std::size_t dot = locale.find('.');
    if (dot == std::string::npos) return {};
    return locale.substr(dot + 1, locale.find('@', dot) - dot - 1);
  }
  return {};
}

bool IsUtf8(const std::string& codeSet) {
  std::string plain;
  for (const char c : codeSet) {
    if (c != '-' && c != '_') plain += static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
  }
  return plain == "UTF8";
}

const std::string& TerminalCodeSet() {
  static const std::string codeSet = LocaleCodeSet();
  return codeSet;
}

std::string FromUtf8(const char* utf8) {
  return ConvertFromUtf8(utf8, TerminalCodeSet());
}

// The bytes of the character at `text`, as the user's locale counts them.
std::size_t LocaleCharWidth(const unsigned char* text, std::size_t available) {
  const locale_t before = ::uselocale(CharacterLocale());
  std::mbstate_t state{};
  const std::size_t n = std::mbrlen(reinterpret_cast<const char*>(text), available, &state);
  ::uselocale(before);
  return n == 0 || n > available ? 1 : n;
}

}  // namespace

std::string LocaleCodeSet() {
  if (CharacterLocale() != static_cast<locale_t>(0)) {
    const char* codeSet = ::nl_langinfo_l(CODESET, CharacterLocale());
    if (codeSet != nullptr && *codeSet != '\0') return codeSet;
  }
  const std::string named = CodeSetOfName();
  return named.empty() ? "UTF-8" : named;
}

std::string ConvertFromUtf8(const std::string& utf8, const std::string& codeSet) {
  if (IsUtf8(codeSet)) return utf8;
  const iconv_t cd = ::iconv_open((codeSet + "//TRANSLIT").c_str(), "UTF-8");
  if (cd == reinterpret_cast<iconv_t>(-1)) return utf8;  // a code set iconv does not know
  std::string out;
  char buffer[256];
  char* in = const_cast<char*>(utf8.data());
  std::size_t inLeft = utf8.size();
  while (inLeft > 0) {
    char* o = buffer;
    std::size_t outLeft = sizeof buffer;
    const std::size_t r = ::iconv(cd, &in, &inLeft, &o, &outLeft);
    out.append(buffer, sizeof buffer - outLeft);
    if (r != static_cast<std::size_t>(-1) || errno == E2BIG) continue;
    // A character that no transliteration gives: "?" for it.
    out += '?';
    const std::size_t width = Utf8CharWidth(reinterpret_cast<unsigned char*>(in), inLeft);
    in += width;
    inLeft -= width;
  }
  char* o = buffer;
  std::size_t outLeft = sizeof buffer;
  ::iconv(cd, nullptr, nullptr, &o, &outLeft);  // the code set's shift back, where it has one
  out.append(buffer, sizeof buffer - outLeft);
  ::iconv_close(cd);
  return out;
}

NarrowEncoding LocaleEncoding() {
  if (IsUtf8(TerminalCodeSet())) return NarrowEncoding{};
  return NarrowEncoding{LocaleCharWidth, FromUtf8};
}

}  // namespace tobrino
