// resources/au.ico: one 32 x 32 image in the standard 16 colours with a mask.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

namespace {

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

unsigned U8(const std::string& b, std::size_t at) {
  return static_cast<unsigned char>(b.at(at));
}
unsigned U16(const std::string& b, std::size_t at) {
  return U8(b, at) | U8(b, at + 1) << 8;
}
std::uint32_t U32(const std::string& b, std::size_t at) {
  return U16(b, at) | static_cast<std::uint32_t>(U16(b, at + 2)) << 16;
}

const std::string kIcon = ReadFile(TOBRINO_SOURCE_DIR "/resources/au.ico");

TEST(IconFile, DirectoryAndHeaderFields) {
  ASSERT_EQ(kIcon.size(), 6u + 16u + 744u);
  const struct {
    const char* field;
    std::size_t at;
    int bytes;
    std::uint32_t value;
  } fields[] = {
      {"reserved", 0, 2, 0},        {"type: icon", 2, 2, 1},
      {"images", 4, 2, 1},          {"width", 6, 1, 32},
      {"height", 7, 1, 32},         {"colours", 8, 1, 16},
      {"reserved", 9, 1, 0},        {"planes", 10, 2, 1},
      {"bits per pixel", 12, 2, 4}, {"image bytes", 14, 4, 744},
      {"image offset", 18, 4, 22},  {"biSize", 22, 4, 40},
      {"biWidth", 26, 4, 32},       {"biHeight: colour and mask", 30, 4, 64},
      {"biPlanes", 34, 2, 1},       {"biBitCount", 36, 2, 4},
      {"biCompression", 38, 4, 0},  {"biSizeImage", 42, 4, 640},
      {"biClrUsed", 54, 4, 0},      {"biClrImportant", 58, 4, 0},
  };
  for (const auto& f : fields) {
    const std::uint32_t v = f.bytes == 1   ? U8(kIcon, f.at)
                            : f.bytes == 2 ? U16(kIcon, f.at)
                                           : U32(kIcon, f.at);
    EXPECT_EQ(v, f.value) << f.field;
  }
}

TEST(IconFile, TheStandardSixteenColours) {
  const std::uint32_t rgb[16] = {0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080,
                                 0x008080, 0xC0C0C0, 0x808080, 0xFF0000, 0x00FF00, 0xFFFF00,
                                 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};
  for (int i = 0; i < 16; ++i) {
    const std::size_t at = 22 + 40 + 4 * i;  // blue, green, red, reserved
    const std::uint32_t got = U8(kIcon, at + 2) << 16 | U8(kIcon, at + 1) << 8 | U8(kIcon, at);
    EXPECT_EQ(got, rgb[i]) << "colour " << i;
    EXPECT_EQ(U8(kIcon, at + 3), 0u) << "colour " << i;
  }
}

TEST(IconFile, APictureWithATransparentBackground) {
  const std::size_t colours = 22 + 40 + 64;  // 16 bytes a row, bottom row first
  const std::size_t mask = colours + 512;    // 4 bytes a row, bottom row first
  auto colour = [&](int x, int y) {
    const unsigned b = U8(kIcon, colours + static_cast<std::size_t>((31 - y) * 16 + x / 2));
    return x % 2 == 0 ? b >> 4 : b & 0x0F;
  };
  auto transparent = [&](int x, int y) {
    return (U8(kIcon, mask + static_cast<std::size_t>((31 - y) * 4 + x / 8)) >> (7 - x % 8)) & 1;
  };
  int opaque = 0;
  std::set<unsigned> used;
  for (int y = 0; y < 32; ++y) {
    for (int x = 0; x < 32; ++x) {
      if (transparent(x, y)) {
        // Mask 1 with a colour other than black would invert the screen there.
        EXPECT_EQ(colour(x, y), 0u) << x << "," << y;
      } else {
        ++opaque;
        used.insert(colour(x, y));
      }
    }
  }
  for (const auto& [x, y] : {std::pair{0, 0}, {31, 0}, {0, 31}, {31, 31}}) {
    EXPECT_TRUE(transparent(x, y)) << "corner " << x << "," << y;
  }
  EXPECT_GT(opaque, 256);
  EXPECT_LT(opaque, 1024);
  EXPECT_GE(used.size(), 4u);
}

}  // namespace
