#include "conversion/sample_decoding.h"

#include <bit>

namespace tobrino {

namespace {

std::int16_t Le16(const unsigned char* p) {
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(p[0] | p[1] << 8));
}

}  // namespace

bool DecodesInPlace(const SampleLayout& layout) {
  return layout.encoding == SampleEncoding::kSigned16 && !layout.mix &&
         std::endian::native == std::endian::little;
}

void DecodeFrames(const unsigned char* in, std::size_t frames, const SampleLayout& layout,
                  std::int16_t* out) {
  if (DecodesInPlace(layout)) return;
  const std::size_t values = frames * static_cast<std::size_t>(layout.channels);
  switch (layout.encoding) {
    case SampleEncoding::kUnsigned8:
      if (layout.mix) {
        for (std::size_t f = 0; f < frames; ++f) {
          out[f] = static_cast<std::int16_t>((in[2 * f] + in[2 * f + 1]) / 2);
        }
      } else {
        for (std::size_t x = 0; x < values; ++x) out[x] = in[x];
      }
      break;
    case SampleEncoding::kSigned16:
      if (layout.mix) {
        for (std::size_t f = 0; f < frames; ++f) {
          out[f] = static_cast<std::int16_t>(
              (std::int32_t{Le16(in + 4 * f)} + Le16(in + 4 * f + 2)) / 2);
        }
      } else {
        for (std::size_t x = 0; x < values; ++x) out[x] = Le16(in + 2 * x);
      }
      break;
  }
}

}  // namespace tobrino
