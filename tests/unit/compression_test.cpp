// The tools' deflate, checksums and PNG encoder, read back with zlib.
#include "tools/deflate.h"
#include "tools/png.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <random>
#include <string>

#include "tests/support/icon_reading.h"
#include "tests/support/zip_reading.h"

namespace tobrino::testing {
namespace {

// The fixed seed gives the same bytes on each run. The standard leaves the distribution's
// algorithm open, so another standard library may give other bytes, and no test may rely on
// particular values. It draws int because char is not a type the distribution must support.
std::string RandomBytes(std::size_t n, unsigned seed, int distinct = 256) {
  std::mt19937 random(seed);
  std::uniform_int_distribution<int> byte(0, distinct - 1);
  std::string s(n, '\0');
  for (char& c : s) c = static_cast<char>(byte(random));
  return s;
}

TEST(Checksums, KnownValues) {
  const struct {
    const char* input;
    std::uint32_t crc;
    // The low half is 1 plus the sum of the bytes, the high half the sum of all the low halves on
    // the way. For "123456789" the bytes add up to 477, so the low half is 478, or 0x01DE. Empty
    // input leaves the starting value 1.
    std::uint32_t adler;
  } cases[] = {
      {"", 0x00000000, 0x00000001},
      {"123456789", 0xCBF43926, 0x091E01DE},
      {"Wikipedia", 0xADAAC02E, 0x11E60398},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(compress::Crc32(c.input), c.crc) << '"' << c.input << '"';
    EXPECT_EQ(compress::Adler32(c.input), c.adler) << '"' << c.input << '"';
  }
  // Continued over two calls as over one.
  EXPECT_EQ(compress::Crc32("6789", compress::Crc32("12345")), 0xCBF43926u);
  // Long input: Adler-32's sums wrap at 65521.
  const std::string big = RandomBytes(1 << 20, 7);
  // A million random bytes add up to far more than 65521, so the reduction is really exercised.
  // The starting values passed to zlib, 1 here and 0 for the CRC, are those of an empty input.
  EXPECT_EQ(compress::Adler32(big),
            adler32(1, reinterpret_cast<const Bytef*>(big.data()), static_cast<uInt>(big.size())));
  EXPECT_EQ(compress::Crc32(big),
            crc32(0, reinterpret_cast<const Bytef*>(big.data()), static_cast<uInt>(big.size())));
}

TEST(Deflate, ZlibInflatesEveryStreamToItsInput) {
  // Random bytes have next to no repeats of their own, so only the copied 300 bytes can save
  // space. The input is 33068 bytes and the limit 0.995 of that, about 32902: it can only be met
  // if the match at the full distance is found.
  std::string far = RandomBytes(32768, 3);
  far += far.substr(0, 300);  // a match at the longest distance, 32768
  std::string beyond = RandomBytes(40000, 4);
  beyond += beyond.substr(0, 1000);  // 40000 back: out of reach, literals again
  std::string allBytes;
  for (int i = 0; i < 256; ++i) allBytes += static_cast<char>(i);
  // The largest compressed size as a share of the input; 0 for input that
  // does not compress, which may grow by a little.
  const struct {
    const char* name;
    std::string input;
    // Limits are chosen so that a missed match shows. A run of 259 bytes is one literal and one
    // match of 258, the longest that deflate has, and must fit in 25 bytes.
    double share;
  } cases[] = {
      {"empty", "", 0},
      {"one byte", "x", 0},
      {"two bytes", "ab", 0},
      {"three equal bytes", "aaa", 0},
      {"every byte value once", allBytes, 0},
      {"a run of 100000 zeros", std::string(100000, '\0'), 0.01},
      {"a run of 259 bytes", std::string(259, 'q'), 0.1},
      {"text with repeats", std::string(2000, 'a') + "banana bandana " + std::string(500, 'b'),
       0.1},
      {"random bytes", RandomBytes(100000, 1), 0},
      // Two bits of entropy a byte: a quarter at best.
      {"four symbols", RandomBytes(50000, 2, 4), 0.33},
      {"a match 32768 bytes back", far, 0.995},
      {"a repeat beyond the window", beyond, 0},
      {"a 258-byte pattern repeated",
       [] {
         const std::string p = RandomBytes(258, 5);
         std::string s;
         for (int i = 0; i < 100; ++i) s += p;
         return s;
       }(),
       0.05},
  };
  for (const auto& c : cases) {
    const std::string deflated = compress::Deflate(c.input);
    const std::optional<std::string> back = InflateRaw(deflated, c.input.size());
    ASSERT_TRUE(back.has_value()) << c.name << ": zlib refuses the stream or its size";
    // Compared inside EXPECT_TRUE because EXPECT_EQ would print both strings, up to 100000 bytes
    // of them, on a failure.
    EXPECT_TRUE(*back == c.input) << c.name << ": inflates to " << back->size() << " bytes, not "
                                  << c.input.size();
    if (c.share > 0) {
      EXPECT_LT(static_cast<double>(deflated.size()), c.share * c.input.size()) << c.name;
    } else {
      // Incompressible data costs little more than its own size.
      EXPECT_LT(deflated.size(), c.input.size() + c.input.size() / 16 + 300) << c.name;
    }
    EXPECT_EQ(compress::Deflate(c.input), deflated) << c.name << ": the same bytes every time";
  }
}

TEST(Deflate, TheZlibStreamCarriesHeaderAndChecksum) {
  const std::string input = "Tobrino " + std::string(1000, '-') + RandomBytes(3000, 9);
  const std::string z = compress::ZlibCompress(input);
  // Two header bytes and four of checksum are the least a stream can have. The test must stop here
  // if there are fewer, since z.size() - 4 below would wrap around for a shorter string.
  ASSERT_GE(z.size(), 6u);
  EXPECT_EQ(static_cast<unsigned char>(z[0]), 0x78u) << "deflate, 32 KiB window";
  // The two header bytes, read as one big-endian number, must be a multiple of 31. 0x789C, for
  // example, is 30876, or 31 times 996.
  EXPECT_EQ((U8(z, 0) * 256 + U8(z, 1)) % 31, 0u) << "header check bits";
  EXPECT_EQ(U8(z, 1) & 0x20, 0u) << "no preset dictionary";
  EXPECT_EQ(BigEndian32(z, z.size() - 4), compress::Adler32(input));
  std::string back(input.size(), '\0');
  // Goes in as the room in the buffer and comes back as the number of bytes written, so a stream
  // that inflates to too little shows up in the size check.
  uLongf size = static_cast<uLongf>(back.size());
  ASSERT_EQ(uncompress(reinterpret_cast<Bytef*>(back.data()), &size,
                       reinterpret_cast<const Bytef*>(z.data()), static_cast<uLong>(z.size())),
            Z_OK);
  EXPECT_EQ(size, input.size());
  EXPECT_TRUE(back == input);
}

TEST(PngEncoder, DecodesToThePixelsGiven) {
  const auto gradient = [](int w, int h) {
    std::string s;
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        s += static_cast<char>(x * 7);
        s += static_cast<char>(y * 5);
        s += static_cast<char>((x + y) * 3);
        // Opaque on the left, varying alpha on the right. Values above 255 keep their low eight
        // bits: at x = 32 of 64, 352 becomes 96. Colours under partial alpha must come back
        // unchanged, so an encoder that premultiplies them fails.
        s += static_cast<char>(x < w / 2 ? 255 : x * 11);
      }
    }
    return s;
  };
  const struct {
    const char* name;
    int width;
    int height;
    std::string rgba;
  } cases[] = {
      {"1 x 1", 1, 1, std::string("\x10\x20\x30\x40", 4)},
      {"3 x 5 random", 3, 5, RandomBytes(3 * 5 * 4, 11)},
      {"64 x 48 gradient", 64, 48, gradient(64, 48)},
      {"256 x 256 random", 256, 256, RandomBytes(256 * 256 * 4, 12)},
      {"256 x 256 clear", 256, 256, std::string(256 * 256 * 4, '\0')},
      {"200 x 3 gradient", 200, 3, gradient(200, 3)},
  };
  for (const auto& c : cases) {
    const PngReading png = DecodePng(png::EncodeRgba(c.width, c.height, c.rgba));
    ASSERT_TRUE(png.pixels.has_value()) << c.name << ": " << png.problem;
    ASSERT_EQ(png.pixels->width, c.width) << c.name;
    ASSERT_EQ(png.pixels->height, c.height) << c.name;
    // Counted and checked once, since a check for each pixel could print 65536 failures for one
    // picture.
    int wrong = 0;
    for (std::size_t i = 0; i < png.pixels->argb.size(); ++i) {
      // The input has the bytes R, G, B, A for each pixel, the decoder gives one number with alpha
      // on top. The 1 x 1 picture 10 20 30 40 is therefore expected as 0x40102030.
      const std::uint32_t expected = U8(c.rgba, 4 * i + 3) << 24 | U8(c.rgba, 4 * i) << 16 |
                                     U8(c.rgba, 4 * i + 1) << 8 | U8(c.rgba, 4 * i + 2);
      wrong += png.pixels->argb[i] != expected;
    }
    EXPECT_EQ(wrong, 0) << c.name << ": pixels that differ";
  }
}

}  // namespace
}  // namespace tobrino::testing
