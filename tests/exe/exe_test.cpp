// The built tobrino.exe as a file: what Windows shows of it (version
// information, icon, image version), its manifest, and no debug information
// in a release build.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/exe/pe_file.h"
#include "tests/support/files.h"
#include "tests/support/icon_reading.h"
#include "tests/support/program_resources.h"

namespace tobrino::testing {
namespace {

const std::string kExeBytes = ReadFile(TOBRINO_EXE);
const PeFile kExe = ReadPe(kExeBytes);

class BuiltProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(kExeBytes.empty()) << "no program at " << TOBRINO_EXE << ": build the cross build";
    ASSERT_TRUE(kExe.problem.empty()) << kExe.problem;
  }
};

TEST_F(BuiltProgram, IsA64BitWindowsProgramWithTheVersionInItsHeader) {
  EXPECT_EQ(kExe.machine, 0x8664u) << "x86-64";
  EXPECT_EQ(kExe.subsystem, 2u) << "a GUI program";
  EXPECT_EQ(kExe.majorImageVersion, unsigned{TOBRINO_EXPECTED_VERSION_MAJOR});
  EXPECT_EQ(kExe.minorImageVersion, unsigned{TOBRINO_EXPECTED_VERSION_MINOR});
}

TEST_F(BuiltProgram, CarriesNoDebugInformation) {
  if (std::string(TOBRINO_EXE_BUILD_TYPE) != "Release" &&
      std::string(TOBRINO_EXE_BUILD_TYPE) != "MinSizeRel") {
    GTEST_SKIP() << "the cross build is a " << TOBRINO_EXE_BUILD_TYPE
                 << " build, which keeps its symbols";
  }
  std::vector<std::string> names;
  for (const PeSection& s : kExe.sections) {
    names.push_back(s.name);
    // Long names ("/4" into the symbols' string table) are those of the
    // debug sections; a stripped file has no such table.
    EXPECT_NE(s.name.rfind(".debug", 0), 0u) << s.name;
    EXPECT_NE(s.name.rfind('/', 0), 0u) << "a long section name: " << s.name;
  }
  EXPECT_EQ(kExe.symbolTable, 0u) << "no COFF symbol table";
  EXPECT_EQ(kExe.symbols, 0u) << "no COFF symbols";
  EXPECT_EQ(kExe.debugDirectorySize, 0u) << "no debug directory";
  // With its symbols the program takes several megabytes; stripped, about
  // half of one (the vector kernels for three processor levels among it).
  EXPECT_LT(kExeBytes.size(), 1024u * 1024) << "stripped, the program is small";
  EXPECT_GE(names.size(), 3u);
}

TEST_F(BuiltProgram, TheVersionInformation) {
  const PeResource* version = kExe.Find("#16", "#1");  // RT_VERSION, VS_VERSION_INFO
  ASSERT_NE(version, nullptr) << "no version information";
  EXPECT_EQ(version->language, 1041u) << "Japanese";
  ExpectVersionInfo(version->data);
}

TEST_F(BuiltProgram, TheManifest) {
  const PeResource* manifest = kExe.Find("#24", "#1");  // RT_MANIFEST, for the process
  ASSERT_NE(manifest, nullptr) << "no manifest";
  ExpectManifest(manifest->data);
  int manifests = 0;
  for (const PeResource& r : kExe.resources) manifests += r.type == "#24";
  EXPECT_EQ(manifests, 1) << "one manifest only";
}

// The icon group AU_ICO: its sizes and colour depths in order, each image
// the one of resources/au.ico.
TEST_F(BuiltProgram, TheIconGroupAndItsImages) {
  const PeResource* group = kExe.Find("#14", "AU_ICO");  // RT_GROUP_ICON
  ASSERT_NE(group, nullptr) << "no icon group AU_ICO";
  EXPECT_EQ(group->language, 1041u);
  const struct {
    unsigned width;  // the byte: 0 stands for 256
    unsigned colours;
    unsigned bits;
  } expected[] = {{32, 16, 4}, {32, 0, 32}, {16, 0, 32}, {24, 0, 32}, {48, 0, 32}, {0, 0, 32}};
  const std::string& g = group->data;
  ASSERT_EQ(g.size(), 6u + 14u * std::size(expected));
  EXPECT_EQ(U16(g, 2), 1u) << "icons";
  ASSERT_EQ(U16(g, 4), std::size(expected));
  const std::string ico = ReadFile(TOBRINO_SOURCE_DIR "/resources/au.ico");
  const std::vector<IconEntry> images = ReadIconDirectory(ico);
  ASSERT_EQ(images.size(), std::size(expected));
  for (std::size_t i = 0; i < std::size(expected); ++i) {
    const std::size_t at = 6 + 14 * i;
    const std::string what = "entry " + std::to_string(i);
    EXPECT_EQ(U8(g, at), expected[i].width) << what << ": width";
    EXPECT_EQ(U8(g, at + 1), expected[i].width) << what << ": height";
    EXPECT_EQ(U8(g, at + 2), expected[i].colours) << what << ": colours";
    EXPECT_EQ(U16(g, at + 4), 1u) << what << ": planes";
    EXPECT_EQ(U16(g, at + 6), expected[i].bits) << what << ": bits per pixel";
    const unsigned id = U16(g, at + 12);
    const PeResource* image = kExe.Find("#3", pe_detail::NumberId(id));
    ASSERT_NE(image, nullptr) << what << ": RT_ICON " << id;
    EXPECT_EQ(image->language, 1041u) << what;
    EXPECT_EQ(U32(g, at + 8), image->data.size()) << what << ": bytes";
    EXPECT_TRUE(image->data == ico.substr(images[i].offset, images[i].bytes))
        << what << ": the image of au.ico";
  }
  EXPECT_TRUE(g == IconGroupOf(ico)) << "the directory of au.ico";
}

TEST_F(BuiltProgram, TheAboutBoxTemplate) {
  const PeResource* dialog = kExe.Find("#5", "#2010");
  ASSERT_NE(dialog, nullptr) << "no dialog template 2010";
  EXPECT_EQ(dialog->language, 1041u);
  EXPECT_EQ(U32(dialog->data, 0), 0x90C800C0u) << "its style";
}

}  // namespace
}  // namespace tobrino::testing
