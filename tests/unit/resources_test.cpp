// resources/tobrino.rc as windres compiles it (a .res file made at build time):
// the About box's template 2010, the icon group AU_ICO with its images and
// the version information, all Japanese, and the manifest.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/files.h"
#include "tests/support/icon_reading.h"
#include "tests/support/program_resources.h"

namespace tobrino::testing {
namespace {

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

const Resource* Find(const std::vector<Resource>& all, const std::string& type,
                     const std::string& name) {
  const Resource* found = nullptr;
  for (const Resource& r : all) {
    if (r.type == type && r.name == name) found = &r;
  }
  return found;
}

// The compiled resources, where there is a windres to compile them.
#ifdef TOBRINO_RES_FILE
constexpr bool kHaveWindres = true;
const std::vector<Resource> kCompiled = Parse(ReadFile(TOBRINO_RES_FILE));
#else
constexpr bool kHaveWindres = false;
const std::vector<Resource> kCompiled;
#endif

#define SKIP_WITHOUT_WINDRES() \
  if (!kHaveWindres)           \
  GTEST_SKIP() << "no windres here (x86_64-w64-mingw32-windres): resources not compiled"

TEST(CompiledResources, TheTemplateAndTheIconGroup) {
  SKIP_WITHOUT_WINDRES();
  const std::vector<Resource>& all = kCompiled;
  // The empty first entry; six icon images, the group, the template, the
  // version information and the manifest.
  ASSERT_EQ(all.size(), 11u);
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

  // RT_GROUP_ICON AU_ICO: first the 32 x 32, 16-colour image, 744 bytes,
  // identifier 1; then the other five of au.ico.
  std::string first;
  Put16(first, 0);
  Put16(first, 1);
  Put16(first, 6);
  first += "\x20\x20\x10";
  first += '\0';
  Put16(first, 1);    // planes
  Put16(first, 4);    // bits per pixel
  Put32(first, 744);  // bytes
  Put16(first, 1);    // RT_ICON identifier

  const std::string ico = ReadFile(TOBRINO_SOURCE_DIR "/resources/au.ico");
  const std::vector<IconEntry> images = ReadIconDirectory(ico);
  ASSERT_EQ(images.size(), 6u);
  const std::string group = IconGroupOf(ico);
  EXPECT_EQ(group.substr(0, first.size()), first);
  struct Expected {
    std::string type;
    std::string name;
    std::string data;
  };
  std::vector<Expected> expected = {
      {"#5", "#2010", dialog},   // RT_DIALOG
      {"#14", "AU_ICO", group},  // RT_GROUP_ICON
  };
  for (std::size_t i = 0; i < images.size(); ++i) {  // RT_ICON: the images of au.ico
    std::string name = std::to_string(i + 1);
    name.insert(name.begin(), '#');  // (not "#" + ...: a false warning of GCC 12)
    expected.push_back({"#3", name, ico.substr(images[i].offset, images[i].bytes)});
  }
  for (const auto& e : expected) {
    const Resource* found = Find(all, e.type, e.name);
    ASSERT_NE(found, nullptr) << e.type << " " << e.name;
    EXPECT_EQ(found->language, 1041u) << e.name;  // LANG_JAPANESE, SUBLANG_DEFAULT
    EXPECT_EQ(found->data, e.data) << e.type << " " << e.name;
  }
}

TEST(CompiledResources, TheVersionInformation) {
  SKIP_WITHOUT_WINDRES();
  const Resource* version = Find(kCompiled, "#16", "#1");  // RT_VERSION, VS_VERSION_INFO
  ASSERT_NE(version, nullptr);
  EXPECT_EQ(version->language, 1041u);
  ExpectVersionInfo(version->data);
}

TEST(CompiledResources, TheManifest) {
  SKIP_WITHOUT_WINDRES();
  const Resource* manifest = Find(kCompiled, "#24", "#1");  // RT_MANIFEST, for the process
  ASSERT_NE(manifest, nullptr);
  EXPECT_EQ(manifest->language, 0u) << "neutral";
  EXPECT_EQ(manifest->data, ReadFile(TOBRINO_SOURCE_DIR "/resources/tobrino.manifest"));
  ExpectManifest(manifest->data);
}

// The manifest's reader refuses what is not well-formed, so that a broken
// manifest cannot pass for one.
TEST(ManifestReader, RefusesBrokenXml) {
  const struct {
    const char* name;
    const char* xml;
  } cases[] = {
      {"an end tag of another name", "<a><b></c></a>"},
      {"no end tag", "<a><b/>"},
      {"an attribute without quotes", "<a x=1/>"},
      {"an attribute twice", "<a x='1' x='2'/>"},
      {"a second root", "<a/><b/>"},
      {"an attribute without a value", "<a x/>"},
      {"nothing", ""},
  };
  for (const auto& c : cases) {
    XmlReader reader(c.xml);
    EXPECT_FALSE(reader.Document().has_value()) << c.name;
    EXPECT_FALSE(reader.problem().empty()) << c.name;
  }
  XmlReader good("<?xml version='1.0'?><!-- c --><a x=\"1\"><b y='2'>t</b><!-- d --><b/></a>");
  const std::optional<XmlElement> root = good.Document();
  ASSERT_TRUE(root.has_value()) << good.problem();
  EXPECT_EQ(root->Attribute("x"), "1");
  ASSERT_EQ(root->All("b").size(), 2u);
  EXPECT_EQ(root->All("b")[0]->text, "t");
  EXPECT_EQ(root->All("b")[0]->Attribute("y"), "2");
}

}  // namespace
}  // namespace tobrino::testing
