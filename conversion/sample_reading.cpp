#include "conversion/sample_reading.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <vector>

namespace tobrino {

namespace {

// Sample data is read in blocks of about this size.
constexpr std::size_t kBlockBytes = std::size_t{1} << 20;

std::int16_t Le16(const unsigned char* p) {
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(p[0] | p[1] << 8));
}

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
  const std::size_t frameBytes =
      static_cast<std::size_t>(layout_.channels) * layout_.bytesPerSample;
  const std::size_t totalFrames = static_cast<std::size_t>(layout_.frames);
  const std::size_t kept = layout_.mix ? 1 : static_cast<std::size_t>(layout_.channels);
  const std::size_t blockFrames = std::max<std::size_t>(1, kBlockBytes / frameBytes);
  // 16-bit samples of a little-endian machine land directly in place.
  const bool inPlace =
      layout_.bytesPerSample == 2 && !layout_.mix && std::endian::native == std::endian::little;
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
    if (!inPlace) {
      if (layout_.bytesPerSample == 1 && layout_.mix) {
        for (std::size_t f = 0; f < frames; ++f) {
          out[f] = static_cast<std::int16_t>((b[2 * f] + b[2 * f + 1]) / 2);
        }
      } else if (layout_.bytesPerSample == 1) {
        for (std::size_t x = 0; x < want; ++x) out[x] = b[x];
      } else if (layout_.mix) {
        for (std::size_t f = 0; f < frames; ++f) {
          out[f] =
              static_cast<std::int16_t>((std::int32_t{Le16(b + 4 * f)} + Le16(b + 4 * f + 2)) / 2);
        }
      } else {
        for (std::size_t x = 0; x < want / 2; ++x) out[x] = Le16(b + 2 * x);
      }
    }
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
