#include "conversion/sample_reading.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <vector>

namespace tobrino {

namespace {

// Sample data is read in blocks of about this size.
constexpr std::size_t kBlockBytes = std::size_t{1} << 20;

}  // namespace

SampleReading::SampleReading(std::unique_ptr<ByteSource> file, const SampleLayout& layout,
                             std::int16_t* samples, Threads* threads)
    : file_(std::move(file)), layout_(layout), samples_(samples) {
  if (threads != nullptr) {
    readyCount_ = threads->NewReadyCount();
    if (readyCount_) thread_ = threads->Start([this] { ReadAll(); });
    if (thread_) return;
    readyCount_.reset();
  }
  ReadAll();  // no thread to be had: read here and now
}

SampleReading::~SampleReading() {
  stop_.store(true, std::memory_order_relaxed);
  thread_.reset();  // waits for the reading to return
}

void SampleReading::WaitForFrames(std::int64_t count) const {
  if (ready_.load(std::memory_order_acquire) >= count) return;
  // Only a reading on a thread of its own can still be short of the count.
  readyCount_->WaitFor(count);
}

void SampleReading::Publish(std::int64_t frames) {
  ready_.store(frames, std::memory_order_release);
  if (readyCount_) readyCount_->Raise(frames);
}

void SampleReading::ReadAll() {
  const std::size_t frameBytes = layout_.FrameBytes();
  const std::size_t totalFrames = static_cast<std::size_t>(layout_.frames);
  const std::size_t kept = layout_.KeptChannels();
  const std::size_t blockFrames = std::max<std::size_t>(1, kBlockBytes / frameBytes);
  const bool inPlace = DecodesInPlace(layout_);
  std::vector<unsigned char> block(inPlace ? 0 : blockFrames * frameBytes);

  std::size_t done = 0;  // frames in place
  while (done < totalFrames && !stop_.load(std::memory_order_relaxed)) {
    const std::size_t frames = std::min(blockFrames, totalFrames - done);
    const std::size_t want = frames * frameBytes;
    std::int16_t* out = samples_ + done * kept;
    unsigned char* b = inPlace ? reinterpret_cast<unsigned char*>(out) : block.data();
    const std::int64_t got = file_->Read(b, want);
    const std::size_t arrived = got > 0 ? static_cast<std::size_t>(got) : 0;
    if (arrived < want) std::memset(b + arrived, 0, want - arrived);
    DecodeFrames(b, frames, layout_, out);
    done += frames;
    if (arrived < want) break;  // the rest stays zero
    Publish(static_cast<std::int64_t>(done));
  }
  // The last real frame, copied once more for the interpolation.
  std::memcpy(samples_ + totalFrames * kept, samples_ + (totalFrames - 1) * kept,
              sizeof(std::int16_t) * kept);
  file_.reset();
  Publish(static_cast<std::int64_t>(totalFrames) + 1);
}

}  // namespace tobrino
