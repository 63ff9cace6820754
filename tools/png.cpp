/*
 * Builds a whole PNG file in memory from raw pixels. Each row is filtered against its left and
 * upper neighbours, the filtered rows are joined and compressed as one zlib stream, and the result
 * goes out as chunks after the signature. No state outlives a call.
 */
#include "tools/png.h"

#include <cstdint>
#include <cstdlib>

#include "tools/deflate.h"

namespace tobrino::png {

namespace {

void PutBigEndian32(std::string& out, std::uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>((v >> shift) & 0xFF);
}

// The length counts `data` alone, while the CRC covers the type as well. `type` must point to at
// least four characters.
void PutChunk(std::string& out, const char* type, const std::string& data) {
  PutBigEndian32(out, static_cast<std::uint32_t>(data.size()));
  const std::string typed = std::string(type, 4) + data;
  out += typed;
  PutBigEndian32(out, compress::Crc32(typed));
}

// Picks the neighbour nearest to a + b - c. With a=10, b=20, c=10 the estimate is 20, so b wins.
// Ties go to a, then b; decoders repeat this order, so it can't change.
int Paeth(int a, int b, int c) {
  const int p = a + b - c;
  const int pa = std::abs(p - a);
  const int pb = std::abs(p - b);
  const int pc = std::abs(p - c);
  if (pa <= pb && pa <= pc) return a;
  return pb <= pc ? b : c;
}

}  // namespace

std::string EncodeRgba(int width, int height, std::string_view rgba) {
  const std::size_t stride = static_cast<std::size_t>(width) * 4;
  // The row above the first reads as zeros. `rgba` must hold height * stride bytes, as the index
  // isn't checked.
  const auto at = [&](int y, std::size_t i) -> int {
    if (y < 0) return 0;
    return static_cast<unsigned char>(rgba[static_cast<std::size_t>(y) * stride + i]);
  };
  std::string filtered;
  for (int y = 0; y < height; ++y) {
    std::string best;
    long bestCost = -1;
    for (int filter = 0; filter <= 4; ++filter) {
      std::string row(1, static_cast<char>(filter));
      long cost = 0;
      for (std::size_t i = 0; i < stride; ++i) {
        const int x = at(y, i);
        const int a = i >= 4 ? at(y, i - 4) : 0;
        const int b = at(y - 1, i);
        const int c = i >= 4 ? at(y - 1, i - 4) : 0;
        const int predicted = filter == 0   ? 0
                              : filter == 1 ? a
                              : filter == 2 ? b
                              : filter == 3 ? (a + b) / 2
                                            : Paeth(a, b, c);
        // Wraps modulo 256, which a decoder undoes: 3 - 5 becomes 254, costed as 2, its distance
        // from zero.
        const auto residual = static_cast<unsigned char>(x - predicted);
        row += static_cast<char>(residual);
        cost += residual < 128 ? residual : 256 - residual;
      }
      // On a tie the lower filter number stays, which keeps the output repeatable.
      if (bestCost < 0 || cost < bestCost) {
        bestCost = cost;
        best = std::move(row);
      }
    }
    filtered += best;
  }

  std::string header;
  PutBigEndian32(header, static_cast<std::uint32_t>(width));
  PutBigEndian32(header, static_cast<std::uint32_t>(height));
  header += '\x08';  // bits per channel
  header += '\x06';  // colour type: RGB with alpha
  header += '\0';    // compression: deflate
  header += '\0';    // filter method 0
  header += '\0';    // no interlacing

  std::string out = "\x89PNG\r\n\x1A\n";
  PutChunk(out, "IHDR", header);
  PutChunk(out, "IDAT", compress::ZlibCompress(filtered));
  PutChunk(out, "IEND", "");
  return out;
}

}  // namespace tobrino::png
