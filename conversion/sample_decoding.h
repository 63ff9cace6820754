// How the packed frames of a data chunk become SampleBuffer values: 16-bit,
// interleaved by kept channel, a stereo pair mixed into one where asked.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tobrino {

// How each sample of the data chunk is stored.
enum class SampleEncoding {
  kUnsigned8,  // one byte, 0 to 255 around 128; kept as it is
  kSigned16,   // two bytes, little-endian
};

struct SampleLayout {
  std::int64_t frames = 0;    // InputFrames
  std::int32_t channels = 0;  // in the file
  SampleEncoding encoding = SampleEncoding::kSigned16;
  int bytesPerSample = 2;  // of the encoding
  bool mix = false;        // two channels mixed into one

  std::size_t FrameBytes() const {
    return static_cast<std::size_t>(channels) * static_cast<std::size_t>(bytesPerSample);
  }
  std::size_t KeptChannels() const { return mix ? 1 : static_cast<std::size_t>(channels); }
};

// True when the frames' bytes are already SampleBuffer values, so that they
// can be read straight into it.
bool DecodesInPlace(const SampleLayout& layout);

// Turns `frames` packed frames at `in` into values at `out`
// (frames * KeptChannels() of them). `in` and `out` may be the same memory
// only where DecodesInPlace, and then nothing needs doing.
void DecodeFrames(const unsigned char* in, std::size_t frames, const SampleLayout& layout,
                  std::int16_t* out);

}  // namespace tobrino
