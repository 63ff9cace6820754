// The shortcut reader of the installer's tests, on shortcuts written here
// field by field: the target from the link information in either encoding,
// the texts in either encoding and in their order, and every way a file can
// fail to be a whole shortcut.
#include "tests/support/shell_link.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace tobrino::testing {
namespace {

using namespace link_flag;

// The low count bytes of value, lowest first: Bytes(0x1234, 4) gives 34 12 00 00. count may be at
// most 4, as a shift by 32 or more is undefined for this type.
std::string Bytes(std::uint32_t value, int count) {
  std::string b;
  for (int i = 0; i < count; ++i) b += static_cast<char>(value >> (8 * i) & 0xFF);
  return b;
}

// Two bytes for each UTF-16 unit, low byte first, without a terminator; callers add Bytes(0, 2)
// where the format wants one.
std::string Wide(std::u16string_view text) {
  std::string b;
  for (const char16_t c : text) b += Bytes(c, 2);
  return b;
}

// Keeps just the low byte of each unit, which is right for the ASCII texts here. For U+5C71 U+7530
// it leaves 71 30, the letters "q0", so the case with that folder passes only if the reader takes
// the UTF-16 path.
std::string Narrow(std::u16string_view text) {
  std::string b;
  for (const char16_t c : text) b += static_cast<char>(c);
  return b;
}

// A header with the given flags. Its first field states its own length, 0x4C or 76 bytes; size,
// class and flags fill 24 of them and zeros the rest.
std::string Header(std::uint32_t flags) {
  std::string h = Bytes(0x4C, 4);
  // The length is given because the bytes contain zeros, at which a plain literal would end.
  h += std::string("\x01\x14\x02\x00\x00\x00\x00\x00\xC0\x00\x00\x00\x00\x00\x00\x46", 16);
  h += Bytes(flags, 4);
  h.resize(0x4C, '\0');  // attributes, times, size, icon, show command, hot key
  return h;
}

// An item list of one item, which the reader passes over.
std::string ItemList() {
  // The item's size, 6, counts its own two bytes and the four after them. The list's size is then
  // 8: the item and the two zero bytes that end the list, but not the size field itself.
  const std::string item = Bytes(6, 2) + "\x1F\x50\x01\x02";
  return Bytes(static_cast<std::uint32_t>(item.size() + 2), 2) + item + Bytes(0, 2);
}

// Link information with a local base path and a suffix, with the UTF-16
// offsets and texts when `wide`.
std::string LinkInfo(std::u16string_view base, std::u16string_view suffix, bool wide) {
  // Seven fields of four bytes make 0x1C; the two UTF-16 offsets make it 0x24.
  const std::uint32_t headerSize = wide ? 0x24 : 0x1C;
  // Four fields of four bytes, the first giving the block's length, 0x10.
  const std::string volume = Bytes(0x10, 4) + Bytes(3, 4) + Bytes(0x1234, 4) + Bytes(0x10, 4);
  const std::string narrow = Narrow(base) + '\0' + Narrow(suffix) + '\0';
  const std::string unicode = wide ? Wide(base) + Bytes(0, 2) + Wide(suffix) + Bytes(0, 2) : "";
  const std::uint32_t volumeAt = headerSize;
  const auto baseAt = static_cast<std::uint32_t>(volumeAt + volume.size());
  // Offsets count from the start of the link information. For "C:\Tools\" and "tobrino.exe"
  // without UTF-16, the volume is at 28, the base path at 44 and the suffix at 44 + 9 + 1 = 54;
  // the whole size is 28 + 16 + 22 = 66.
  const auto suffixAt = static_cast<std::uint32_t>(baseAt + base.size() + 1);
  const auto wideBaseAt = static_cast<std::uint32_t>(baseAt + narrow.size());
  // The UTF-16 texts follow the narrow ones, and each unit, the terminator included, takes two
  // bytes. With a base path of 12 units and the suffix "tobrino.exe", the base is at 36 + 16 + 25
  // = 77 and the suffix at 77 + 26 = 103.
  const auto wideSuffixAt = static_cast<std::uint32_t>(wideBaseAt + 2 * (base.size() + 1));
  const auto size =
      static_cast<std::uint32_t>(headerSize + volume.size() + narrow.size() + unicode.size());
  std::string info = Bytes(size, 4) + Bytes(headerSize, 4) + Bytes(1, 4) + Bytes(volumeAt, 4) +
                     Bytes(baseAt, 4) + Bytes(0, 4) + Bytes(suffixAt, 4);
  if (wide) info += Bytes(wideBaseAt, 4) + Bytes(wideSuffixAt, 4);
  return info + volume + narrow + unicode;
}

// The count is in characters, not bytes, and no terminator follows: "Tobrino" gives 7, then 14
// bytes in UTF-16 or 7 in the code page.
std::string Text(std::u16string_view text, bool unicode) {
  return Bytes(static_cast<std::uint32_t>(text.size()), 2) + (unicode ? Wide(text) : Narrow(text));
}

const std::u16string kExe = u"C:\\users\\root\\AppData\\Local\\Programs\\Tobrino\\tobrino.exe";

// The flags given to Header must match the parts joined after it, in this order: item list, link
// information, name, relative path, working folder, arguments, icon. A flag without its part, or
// the reverse, would make the reader take one part for another.
TEST(ShellLink, ReadsTheTargetAndTheTexts) {
  // The texts a case sets; every other one is empty.
  using Text16 = std::u16string ShellLink::*;
  struct Case {
    const char* name;
    std::string bytes;
    std::vector<std::pair<Text16, std::u16string>> texts;
  };
  const Text16 target = &ShellLink::target, name = &ShellLink::name,
               relativePath = &ShellLink::relativePath, workingDir = &ShellLink::workingDir,
               arguments = &ShellLink::arguments, iconLocation = &ShellLink::iconLocation;
  const Case cases[] = {
      // As the system's shell writes a shortcut to a program: an item list,
      // the path in the code page, a description in UTF-16.
      {"item list, link information, name",
       Header(kHasTargetIdList | kHasLinkInfo | kHasName | kIsUnicode) + ItemList() +
           LinkInfo(kExe, u"", false) + Text(u"Tobrino", true),
       {{target, kExe}, {name, u"Tobrino"}}},
      {"a working folder, no arguments",
       Header(kHasLinkInfo | kHasWorkingDir | kIsUnicode) + LinkInfo(kExe, u"", false) +
           Text(u"C:\\Programs\\Tobrino", true),
       {{target, kExe}, {workingDir, u"C:\\Programs\\Tobrino"}}},
      {"a name beyond the code page, in UTF-16",
       Header(kHasLinkInfo) + LinkInfo(u"C:\\Users\\\u5C71\u7530\\", u"tobrino.exe", true),
       {{target, u"C:\\Users\\\u5C71\u7530\\tobrino.exe"}}},
      {"the base path and its suffix",
       Header(kHasLinkInfo) + LinkInfo(u"C:\\Tools\\", u"tobrino.exe", false),
       {{target, u"C:\\Tools\\tobrino.exe"}}},
      {"every text, in the code page, in their order",
       Header(kHasName | kHasRelativePath | kHasWorkingDir | kHasArguments | kHasIconLocation) +
           Text(u"name", false) + Text(u"..\\t.exe", false) + Text(u"C:\\w", false) +
           Text(u"\"a b.wav\" c.wav", false) + Text(u"C:\\i.ico", false),
       {{name, u"name"},
        {relativePath, u"..\\t.exe"},
        {workingDir, u"C:\\w"},
        {arguments, u"\"a b.wav\" c.wav"},
        {iconLocation, u"C:\\i.ico"}}},
      {"a working folder whose count takes in its terminating zero",
       Header(kHasWorkingDir | kIsUnicode) + Bytes(5, 2) + Wide(u"C:\\w\\") + Bytes(0, 2),
       {{workingDir, u"C:\\w\\"}}},
      {"arguments in UTF-16 after an empty name",
       Header(kHasName | kHasArguments | kIsUnicode) + Text(u"", true) + Text(u"-x \u00E9", true),
       {{arguments, u"-x \u00E9"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ShellLink link = ReadShellLink(c.bytes);
    EXPECT_EQ(link.problem, "");
    ShellLink expected;
    // Fills the listed members of an otherwise empty ShellLink. All six are compared below, so a
    // text that lands in the wrong member fails too.
    for (const auto& [text, value] : c.texts) expected.*text = value;
    const std::pair<const char*, Text16> all[] = {{"target", target},
                                                  {"name", name},
                                                  {"relative path", relativePath},
                                                  {"working folder", workingDir},
                                                  {"arguments", arguments},
                                                  {"icon", iconLocation}};
    for (const auto& [what, text] : all) EXPECT_TRUE(link.*text == expected.*text) << what;
  }
}

TEST(ShellLink, TellsWhyAFileIsNoWholeShortcut) {
  // The same bytes as the first case of the test above, where they are read without a problem, so
  // each change made to them is what causes the failure.
  const std::string whole = Header(kHasTargetIdList | kHasLinkInfo | kHasName | kIsUnicode) +
                            ItemList() + LinkInfo(kExe, u"", false) + Text(u"Tobrino", true);
  std::string otherClass = whole;
  // The class starts at byte 4, right after the header's size.
  otherClass[4] = '\x02';
  std::string unterminated = Header(kHasLinkInfo) + LinkInfo(u"C:\\a.exe", u"", false);
  unterminated.back() = 'x';  // the suffix's terminator
  std::string infoTooLong = Header(kHasLinkInfo) + LinkInfo(kExe, u"", false);
  // The first byte after the header is the low byte of the link information's size. The true size
  // is 28 + 16 + 58 = 102; 0x7F makes it 127, which is 25 bytes more than the file has.
  infoTooLong[0x4C] = '\x7F';
  const struct {
    const char* name;
    std::string bytes;
    std::string problem;
  } cases[] = {
      {"empty", "", "no shell link header"},
      {"another header size", Bytes(0x4D, 4) + whole.substr(4), "no shell link header"},
      {"another class", otherClass, "not the class of shell links"},
      {"the item list cut short", Header(kHasTargetIdList) + "\x10", "the item list is cut short"},
      {"the link information cut short", Header(kHasLinkInfo) + Bytes(0x40, 4),
       "the link information is cut short"},
      {"the link information past the end", infoTooLong, "the link information's sizes do not fit"},
      {"a path without its end", unterminated, "a path of the link information does not end"},
      {"the last text cut short", whole.substr(0, whole.size() - 1), "a text is cut short"},
      {"a text's length cut short", Header(kHasArguments) + "\x05", "a text is cut short"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The exact words are compared, since they tell which check stopped the reader. Dropping the
    // last byte of whole, for example, leaves 13 of the name's 14 bytes and must be reported as a
    // text cut short. Rewording a problem in the reader means changing it here as well.
    EXPECT_EQ(ReadShellLink(c.bytes).problem, c.problem);
  }
}

}  // namespace
}  // namespace tobrino::testing
