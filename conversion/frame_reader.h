// Reading frames of a WAV file's sample data where they are needed, from any
// thread: the conversion takes them a window at a time instead of holding the
// whole input.
#pragma once

#include <cstdint>

#include "conversion/platform.h"
#include "conversion/sample_decoding.h"

namespace tobrino {

class FrameReader {
 public:
  // `file` holds the packed frames of `layout` from byte `dataOffset` on.
  FrameReader(ByteSource& file, std::int64_t dataOffset, const SampleLayout& layout)
      : file_(file), dataOffset_(dataOffset), layout_(layout) {}

  const SampleLayout& layout() const { return layout_; }

  // Frames first .. first + count - 1, packed, into `into` (count *
  // FrameBytes() bytes), for 0 <= first and first + count <= frames + 1:
  // frame `frames` is a copy of the last one. What the file fails to deliver
  // (it may have shrunk since it was opened) reads as zero.
  void ReadFrames(std::int64_t first, std::int64_t count, unsigned char* into) const;

  // The same frames as SampleBuffer values: kept channels, interleaved, the
  // stereo pair mixed where the layout says so. `scratch` holds count *
  // FrameBytes() bytes (unused where DecodesInPlace).
  void ReadValues(std::int64_t first, std::int64_t count, unsigned char* scratch,
                  std::int16_t* values) const;

 private:
  ByteSource& file_;
  std::int64_t dataOffset_;
  SampleLayout layout_;
};

}  // namespace tobrino
