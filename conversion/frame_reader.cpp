#include "conversion/frame_reader.h"

#include <algorithm>
#include <cstring>

namespace tobrino {

void FrameReader::ReadFrames(std::int64_t first, std::int64_t count, unsigned char* into) const {
  const auto frameBytes = static_cast<std::int64_t>(layout_.FrameBytes());
  // Frame `frames` is not in the file: it repeats the one before.
  const std::int64_t stored = std::min(count, layout_.frames - first);
  const auto want = static_cast<std::size_t>(stored * frameBytes);
  const std::int64_t got = file_.ReadAt(dataOffset_ + first * frameBytes, into, want);
  const std::size_t arrived = got > 0 ? static_cast<std::size_t>(got) : 0;
  if (arrived < want) std::memset(into + arrived, 0, want - arrived);
  if (stored < count) {
    unsigned char* copy = into + stored * frameBytes;
    if (stored >= 1) {
      std::memcpy(copy, copy - frameBytes, static_cast<std::size_t>(frameBytes));
    } else {
      ReadFrames(layout_.frames - 1, 1, copy);  // frame `frames` alone
    }
  }
}

void FrameReader::ReadValues(std::int64_t first, std::int64_t count, unsigned char* scratch,
                             std::int16_t* values) const {
  if (DecodesInPlace(layout_)) {
    ReadFrames(first, count, reinterpret_cast<unsigned char*>(values));
    return;
  }
  ReadFrames(first, count, scratch);
  DecodeFrames(scratch, static_cast<std::size_t>(count), layout_, values);
}

}  // namespace tobrino
