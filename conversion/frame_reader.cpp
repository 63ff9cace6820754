/*
 * Fetches packed frames by two routes: at any place through a positioned read, or strictly
 * forwards from a source that cannot seek. The forward route keeps its position, end flags and
 * last whole frame between calls, and skipping is reading into a scratch buffer. A stream's
 * opening frames can also be copied to memory, where they answer positioned reads as a file does.
 */
#include "conversion/frame_reader.h"

#include <algorithm>
#include <cstring>

namespace tobrino {

bool FrameReader::ReadFrames(std::int64_t first, std::int64_t count, unsigned char* into) const {
  const auto frameBytes = static_cast<std::int64_t>(layout_.FrameBytes());
  // Frame `frames` is not in the file: it repeats the one before.
  const std::int64_t stored = std::min(count, layout_.frames - first);
  const auto want = static_cast<std::size_t>(stored * frameBytes);
  const std::int64_t got = file_.ReadAt(dataOffset_ + first * frameBytes, into, want);
  if (got < 0) return false;
  const auto arrived = static_cast<std::size_t>(got);
  if (arrived < want) std::memset(into + arrived, 0, want - arrived);
  if (stored < count) {
    unsigned char* copy = into + stored * frameBytes;
    if (stored >= 1) {
      std::memcpy(copy, copy - frameBytes, static_cast<std::size_t>(frameBytes));
    } else {
      // Ends after one step, since frame `frames` - 1 is itself stored.
      return ReadFrames(layout_.frames - 1, 1, copy);  // frame `frames` alone
    }
  }
  return true;
}

std::int64_t FrameStream::Read(unsigned char* into, std::int64_t count,
                               const WhileWaiting& whileWaiting) {
  count = std::max<std::int64_t>(0, std::min(count, limit_ - position_));
  if (ended_ || count == 0) {
    ended_ = ended_ || position_ >= limit_;
    return 0;
  }
  const auto want = static_cast<std::size_t>(count) * frameBytes_;
  std::size_t arrived = 0;
  bool streamEnded = false;
  while (arrived < want && !streamEnded) {
    const std::int64_t got =
        whileWaiting ? stream_.ReadWithin(into + arrived, want - arrived, kWaitStep, streamEnded)
                     : stream_.Read(into + arrived, want - arrived);
    if (got < 0) {
      failed_ = true;
      ended_ = true;
      return 0;
    }
    arrived += static_cast<std::size_t>(got);
    if (!whileWaiting) {
      // Without a callback, a short read can only mean the end.
      streamEnded = arrived < want;
    } else if (arrived < want && !streamEnded && !whileWaiting()) {
      givenUp_ = true;
      return 0;
    }
  }
  bytes_ += arrived;
  // With 4-byte frames, 10 bytes make 2 whole frames; the other 2 bytes count in bytes_ but not in
  // position_.
  const auto whole = static_cast<std::int64_t>(arrived / frameBytes_);
  if (whole > 0) {
    // Copied because the caller may reuse its buffer, as Skip does with scratch.
    std::memcpy(last_.data(), into + static_cast<std::size_t>(whole - 1) * frameBytes_,
                frameBytes_);
  }
  position_ += whole;
  if (arrived < want) endedShort_ = true;
  if (arrived < want || position_ >= limit_) ended_ = true;
  return whole;
}

std::int64_t FrameStream::Skip(std::int64_t count, unsigned char* scratch, std::size_t scratchBytes,
                               const WhileWaiting& whileWaiting) {
  const auto piece =
      static_cast<std::int64_t>(std::max<std::size_t>(1, scratchBytes / frameBytes_));
  std::int64_t passed = 0;
  while (passed < count && !ended_) {
    const std::int64_t n = Read(scratch, std::min(piece, count - passed), whileWaiting);
    passed += n;
    // A read given up leaves ended_ false, so without this the loop would ask again.
    if (n == 0) break;
  }
  return passed;
}

HeldStream::HeldStream(FrameStream& stream, std::size_t frameBytes, std::int64_t most) {
  bytes_.Allocate(static_cast<std::size_t>(most) * frameBytes);
  frames_ = stream.Read(bytes_.data(), most);
}

std::int64_t HeldStream::ReadAt(std::int64_t offset, void* into, std::size_t bytes) {
  const auto size = static_cast<std::int64_t>(bytes_.size());
  if (offset < 0 || offset >= size) return 0;
  // Clipped at the end: of 12 bytes, 10 asked for at offset 8 give 4.
  const auto n = static_cast<std::size_t>(
      std::min<std::int64_t>(static_cast<std::int64_t>(bytes), size - offset));
  std::memcpy(into, bytes_.data() + offset, n);
  return static_cast<std::int64_t>(n);
}

}  // namespace tobrino
