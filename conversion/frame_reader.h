// Reading frames of a WAV file's sample data where they are needed: from any
// thread at any place of a file, or once, in order, from a stream. The
// conversion takes them a window at a time instead of holding the whole
// input.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

#include "conversion/heap_array.h"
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
  // frame `frames` is a copy of the last one. What the file no longer holds
  // (it may have shrunk since it was opened) reads as zero. False when a
  // read fails: the file's ReadFailure says why.
  bool ReadFrames(std::int64_t first, std::int64_t count, unsigned char* into) const;

 private:
  ByteSource& file_;
  std::int64_t dataOffset_;
  SampleLayout layout_;
};

// How long a read of a stream waits for its bytes before the reader is
// asked whether to go on waiting, in milliseconds.
inline constexpr int kWaitStep = 100;

// Called while a read of a stream waits for its bytes, every kWaitStep or
// so: false gives the read up.
using WhileWaiting = std::function<bool()>;

// The frames of a source that cannot seek, in order, each once. The source
// stands at the first frame.
class FrameStream {
 public:
  // At most `limit` frames are taken from it: what the header claims.
  // Throws std::bad_alloc when the room for a frame cannot be had.
  FrameStream(ByteSource& stream, std::size_t frameBytes, std::int64_t limit)
      : stream_(stream), frameBytes_(frameBytes), limit_(limit) {
    last_.Allocate(frameBytes);
  }

  // The next `count` frames, packed, into `into`; the number of whole frames
  // that arrived: fewer once the stream or the limit has ended (a part frame
  // at the end is dropped), or the read failed or was given up. While it
  // waits for the stream, `whileWaiting` (where set) is asked whether to go
  // on.
  std::int64_t Read(unsigned char* into, std::int64_t count, const WhileWaiting& whileWaiting = {});
  // Passes over the next `count` frames through `scratch` (`scratchBytes`,
  // room for a frame at least); the number passed.
  std::int64_t Skip(std::int64_t count, unsigned char* scratch, std::size_t scratchBytes,
                    const WhileWaiting& whileWaiting = {});

  // Frames read or passed so far.
  std::int64_t position() const { return position_; }
  // Whether the stream has given its last frame: it has ended, its limit is
  // reached, or a read of it failed.
  bool ended() const { return ended_; }
  // A read of the stream failed: the stream's ReadFailure says why.
  bool failed() const { return failed_; }
  // A read was given up while it waited: the stream is left where it was.
  bool givenUp() const { return givenUp_; }
  // The stream itself ended before the limit: it gave `bytes()` bytes.
  bool endedShort() const { return endedShort_; }
  // The bytes taken from the stream, a part frame at its end included.
  std::uint64_t bytes() const { return bytes_; }
  // The frame read or passed last (position() - 1), once there is one.
  const unsigned char* LastFrame() const { return last_.data(); }

 private:
  ByteSource& stream_;
  std::size_t frameBytes_;
  std::int64_t limit_;
  std::int64_t position_ = 0;
  std::uint64_t bytes_ = 0;
  bool ended_ = false;
  bool failed_ = false;
  bool givenUp_ = false;
  bool endedShort_ = false;
  HeapArray<unsigned char> last_;
};

// The first frames of a stream, held in memory and read as a file's are:
// for a stream whose windows might need more frames at once than a window
// may hold, so that it is refused exactly where the same bytes in a file are.
class HeldStream final : public ByteSource {
 public:
  // Reads up to `most` frames of `stream`; throws std::bad_alloc when their
  // memory cannot be had.
  HeldStream(FrameStream& stream, std::size_t frameBytes, std::int64_t most);

  // The frames that arrived.
  std::int64_t frames() const { return frames_; }

  std::int64_t Read(void*, std::size_t) override { return -1; }
  bool Move(std::int64_t) override { return false; }
  std::int64_t Position() override { return 0; }
  std::int64_t Size() override { return static_cast<std::int64_t>(bytes_.size()); }
  std::int64_t ReadAt(std::int64_t offset, void* into, std::size_t bytes) override;

 private:
  HeapArray<unsigned char> bytes_;
  std::int64_t frames_ = 0;
};

}  // namespace tobrino
