// Windows shortcuts (.lnk files, the shell link format) read back for the
// tests: where one points, in which folder it starts its program and what it
// passes on the command line. Read here field by field, independent of the
// system that wrote it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tobrino::testing {

// The link flags that tell which parts follow the header.
namespace link_flag {
inline constexpr std::uint32_t kHasTargetIdList = 0x1;
inline constexpr std::uint32_t kHasLinkInfo = 0x2;
inline constexpr std::uint32_t kHasName = 0x4;
inline constexpr std::uint32_t kHasRelativePath = 0x8;
inline constexpr std::uint32_t kHasWorkingDir = 0x10;
inline constexpr std::uint32_t kHasArguments = 0x20;
inline constexpr std::uint32_t kHasIconLocation = 0x40;
inline constexpr std::uint32_t kIsUnicode = 0x80;
}  // namespace link_flag

// Texts in UTF-16. A text the shortcut keeps in the ANSI code page is widened
// byte by byte, which is exact for ASCII.
struct ShellLink {
  std::uint32_t flags = 0;
  std::u16string target;  // the local path of the link information, suffix included
  std::u16string name;    // the description
  std::u16string relativePath;
  std::u16string workingDir;
  std::u16string arguments;
  std::u16string iconLocation;
  std::string problem;  // empty when the shortcut reads whole
};

namespace shell_link_detail {

inline std::uint32_t Number(std::string_view b, std::size_t at, int bytes) {
  std::uint32_t value = 0;
  for (int i = bytes - 1; i >= 0; --i) {
    value = value << 8 | static_cast<unsigned char>(b[at + static_cast<std::size_t>(i)]);
  }
  return value;
}

// The text ending with a zero unit at `at`, of units of `unit` bytes; false
// when no zero comes before `end`.
inline bool TextAt(std::string_view b, std::size_t at, std::size_t end, int unit,
                   std::u16string& text) {
  text.clear();
  for (; at + static_cast<std::size_t>(unit) <= end; at += static_cast<std::size_t>(unit)) {
    const char16_t c = static_cast<char16_t>(Number(b, at, unit));
    if (c == 0) return true;
    text += c;
  }
  return false;
}

}  // namespace shell_link_detail

inline ShellLink ReadShellLink(std::string_view b) {
  using shell_link_detail::Number;
  using shell_link_detail::TextAt;
  ShellLink link;
  const auto fail = [&](const std::string& why) {
    link.problem = why;
    return link;
  };
  // The header: its size, the class of shell links, the flags.
  static constexpr char kClass[] =
      "\x01\x14\x02\x00\x00\x00\x00\x00\xC0\x00\x00\x00\x00\x00\x00\x46";
  if (b.size() < 0x4C || Number(b, 0, 4) != 0x4C) return fail("no shell link header");
  if (b.substr(4, 16) != std::string_view(kClass, 16)) return fail("not the class of shell links");
  link.flags = Number(b, 0x14, 4);
  std::size_t at = 0x4C;

  if (link.flags & link_flag::kHasTargetIdList) {
    if (at + 2 > b.size()) return fail("the item list is cut short");
    at += 2 + Number(b, at, 2);
  }
  if (link.flags & link_flag::kHasLinkInfo) {
    if (at + 0x1C > b.size()) return fail("the link information is cut short");
    const std::size_t size = Number(b, at, 4);
    const std::size_t headerSize = Number(b, at + 4, 4);
    const std::size_t end = at + size;
    if (size < 0x1C || headerSize < 0x1C || headerSize > size || end > b.size()) {
      return fail("the link information's sizes do not fit");
    }
    const std::uint32_t infoFlags = Number(b, at + 8, 4);
    if (infoFlags & 1) {  // a volume and a local base path
      // The UTF-16 offsets, where the header is long enough to hold them.
      const bool wide = headerSize >= 0x24;
      const std::size_t base = at + Number(b, at + (wide ? 0x1C : 0x10), 4);
      const std::size_t suffix = at + Number(b, at + (wide ? 0x20 : 0x18), 4);
      std::u16string basePath;
      std::u16string suffixPath;
      if (!TextAt(b, base, end, wide ? 2 : 1, basePath) ||
          !TextAt(b, suffix, end, wide ? 2 : 1, suffixPath)) {
        return fail("a path of the link information does not end");
      }
      link.target = basePath + suffixPath;
    }
    at = end;
  }

  // The texts, each its length in units and then the units, in this order.
  const int unit = (link.flags & link_flag::kIsUnicode) ? 2 : 1;
  const struct {
    std::uint32_t flag;
    std::u16string ShellLink::*text;
  } kTexts[] = {{link_flag::kHasName, &ShellLink::name},
                {link_flag::kHasRelativePath, &ShellLink::relativePath},
                {link_flag::kHasWorkingDir, &ShellLink::workingDir},
                {link_flag::kHasArguments, &ShellLink::arguments},
                {link_flag::kHasIconLocation, &ShellLink::iconLocation}};
  for (const auto& t : kTexts) {
    if (!(link.flags & t.flag)) continue;
    if (at + 2 > b.size()) return fail("a text is cut short");
    const std::size_t count = Number(b, at, 2);
    at += 2;
    if (at + count * static_cast<std::size_t>(unit) > b.size()) return fail("a text is cut short");
    std::u16string& text = link.*t.text;
    for (std::size_t i = 0; i < count; ++i, at += static_cast<std::size_t>(unit)) {
      text += static_cast<char16_t>(Number(b, at, unit));
    }
    // Some writers count a terminating zero too; it is no part of the text.
    if (!text.empty() && text.back() == 0) text.pop_back();
  }
  return link;
}

}  // namespace tobrino::testing
