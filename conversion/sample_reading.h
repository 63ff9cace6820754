// Reading the sample data of a WAV file into SampleBuffer, on a thread of its
// own where the platform gives one, so that the run can convert the frames
// that have arrived while the rest is still being read.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "conversion/platform.h"
#include "conversion/sample_decoding.h"

namespace tobrino {

// Fills `samples` ((frames + 1) * kept channels values, zero already) from
// `file`, which is positioned at the first sample: frame after frame, mixing
// a stereo pair as it arrives, then frame `frames` as a copy of the one
// before. What the file fails to deliver stays zero.
class SampleReading {
 public:
  // Reads beside the caller on a thread of `threads`, or here and now when
  // `threads` is null or has no thread to give.
  SampleReading(std::unique_ptr<ByteSource> file, const SampleLayout& layout, std::int16_t* samples,
                Threads* threads);
  // Stops the reading where it is and closes the file.
  ~SampleReading();
  SampleReading(const SampleReading&) = delete;
  SampleReading& operator=(const SampleReading&) = delete;

  // Returns once frames 0 .. count - 1 are in place (frame `frames`, the
  // copy, counts as the last).
  void WaitForFrames(std::int64_t count) const;
  // Returns once every frame is in place.
  void Finish() const { WaitForFrames(std::int64_t{layout_.frames} + 1); }

 private:
  void ReadAll();
  void Publish(std::int64_t frames);

  std::unique_ptr<ByteSource> file_;
  const SampleLayout layout_;
  std::int16_t* const samples_;
  std::atomic<std::int64_t> ready_{0};  // frames in place
  std::atomic<bool> stop_{false};
  // Set while a thread reads: the waiting goes through it.
  std::unique_ptr<ReadyCount> readyCount_;
  std::unique_ptr<WorkerThread> thread_;
};

}  // namespace tobrino
