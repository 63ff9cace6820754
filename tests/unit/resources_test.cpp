// resources/tobrino.rc as windres compiles it (a .res file made at build time):
// the About box's template 2010 and the icon group AU_ICO, both Japanese.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

unsigned U16(const std::string& b, std::size_t at) {
  return static_cast<unsigned char>(b.at(at)) | static_cast<unsigned char>(b.at(at + 1)) << 8;
}
std::uint32_t U32(const std::string& b, std::size_t at) {
  return U16(b, at) | static_cast<std::uint32_t>(U16(b, at + 2)) << 16;
}

void Put16(std::string& out, unsigned v) {
  out += static_cast<char>(v & 0xFF);
  out += static_cast<char>(v >> 8 & 0xFF);
}
void Put32(std::string& out, std::uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}
void PutText(std::string& out, const char16_t* text) {
  for (; *text != 0; ++text) Put16(out, *text);
  Put16(out, 0);
}

// One entry of a .res file. A type or name is "#N" for the number N.
struct Resource {
  std::string type;
  std::string name;
  unsigned language = 0;
  unsigned memoryFlags = 0;
  std::string data;
};

// Reads a type or a name: 0xFFFF and a number, or a NUL-terminated UTF-16 text
// (here only ASCII).
std::string ReadId(const std::string& b, std::size_t& at) {
  if (U16(b, at) == 0xFFFF) {
    const unsigned n = U16(b, at + 2);
    at += 4;
    std::string id = std::to_string(n);
    id.insert(id.begin(), '#');
    return id;
  }
  std::string text;
  for (; U16(b, at) != 0; at += 2) text += static_cast<char>(U16(b, at));
  at += 2;
  return text;
}

std::vector<Resource> Parse(const std::string& b) {
  std::vector<Resource> all;
  std::size_t at = 0;
  while (at + 8 <= b.size()) {
    const std::uint32_t dataSize = U32(b, at);
    const std::uint32_t headerSize = U32(b, at + 4);
    std::size_t p = at + 8;
    Resource r;
    r.type = ReadId(b, p);
    r.name = ReadId(b, p);
    p = (p + 3) & ~std::size_t{3};
    r.memoryFlags = U16(b, p + 4);
    r.language = U16(b, p + 6);
    r.data = b.substr(at + headerSize, dataSize);
    all.push_back(r);
    at = (at + headerSize + dataSize + 3) & ~std::size_t{3};
  }
  return all;
}

TEST(CompiledResources, TheTemplateAndTheIconGroup) {
#ifndef TOBRINO_RES_FILE
  GTEST_SKIP() << "no windres here (x86_64-w64-mingw32-windres): resources not compiled";
#else
  const std::vector<Resource> all = Parse(ReadFile(TOBRINO_RES_FILE));
  ASSERT_EQ(all.size(), 4u);
  // The first entry of a .res file is an empty one.
  EXPECT_EQ(all[0].type, "#0");
  EXPECT_TRUE(all[0].data.empty());

  // RT_DIALOG 2010: a standard template without controls.
  std::string dialog;
  Put32(dialog, 0x90C800C0);  // WS_POPUP WS_VISIBLE WS_CAPTION WS_SYSMENU DS_MODALFRAME DS_SETFONT
  Put32(dialog, 0);           // extended style
  Put16(dialog, 0);           // controls
  Put16(dialog, 0);           // x
  Put16(dialog, 0);           // y
  Put16(dialog, 172);         // width, dialog units
  Put16(dialog, 120);         // height
  Put16(dialog, 0);           // no menu
  Put16(dialog, 0);           // the platform's dialog class
  PutText(dialog, u"バージョン情報");
  Put16(dialog, 9);  // points
  PutText(dialog, u"ＭＳ Ｐゴシック");

  // RT_GROUP_ICON AU_ICO: one 32 x 32, 16-colour image, 744 bytes, identifier 1.
  std::string group;
  Put16(group, 0);
  Put16(group, 1);
  Put16(group, 1);
  group += "\x20\x20\x10";
  group += '\0';
  Put16(group, 1);    // planes
  Put16(group, 4);    // bits per pixel
  Put32(group, 744);  // bytes
  Put16(group, 1);    // RT_ICON identifier

  const std::string ico = ReadFile(TOBRINO_SOURCE_DIR "/resources/au.ico");
  ASSERT_EQ(ico.size(), 766u);
  const struct {
    const char* type;
    const char* name;
    std::string data;
  } expected[] = {
      {"#3", "#1", ico.substr(22)},  // RT_ICON: the image of au.ico
      {"#5", "#2010", dialog},       // RT_DIALOG
      {"#14", "AU_ICO", group},      // RT_GROUP_ICON
  };
  for (const auto& e : expected) {
    const Resource* found = nullptr;
    for (const Resource& r : all) {
      if (r.type == e.type && r.name == e.name) found = &r;
    }
    ASSERT_NE(found, nullptr) << e.type << " " << e.name;
    EXPECT_EQ(found->language, 1041u) << e.name;  // LANG_JAPANESE, SUBLANG_DEFAULT
    EXPECT_EQ(found->data, e.data) << e.name;
  }
#endif
}

}  // namespace
