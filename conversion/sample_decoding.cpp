#include "conversion/sample_decoding.h"

#include <bit>

namespace tobrino {

namespace {

std::uint32_t Le32(const unsigned char* p) {
  return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 |
         std::uint32_t{p[3]} << 24;
}
std::uint64_t Le64(const unsigned char* p) {
  return std::uint64_t{Le32(p)} | std::uint64_t{Le32(p + 4)} << 32;
}

}  // namespace

std::int16_t FloatTo16(double v) {
  const double scaled = v * 32768.0;
  if (scaled != scaled) return 0;  // NaN
  if (scaled <= -32768.0) return -32768;
  if (scaled >= 32767.0) return 32767;
  // Within the range, adding and taking away 1.5 * 2^52 leaves the nearest
  // integer, a tie going to the even one, as the default rounding does.
  constexpr double kRounder = 6755399441055744.0;
  return static_cast<std::int16_t>((scaled + kRounder) - kRounder);
}

namespace encoded {

std::int32_t Float32Value(const unsigned char* p) {
  return FloatTo16(std::bit_cast<float>(Le32(p)));
}
std::int32_t Float64Value(const unsigned char* p) {
  return FloatTo16(std::bit_cast<double>(Le64(p)));
}

}  // namespace encoded

}  // namespace tobrino
