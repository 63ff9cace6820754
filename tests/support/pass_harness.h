// The conversion's pass over packed frames held in memory, as a file (read
// where the frames lie) or as a stream (read once, in order, in pieces of
// any size): every output the sink receives, and what the pass had handed
// over at each of its calls after a frame.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "conversion/frame_map.h"
#include "conversion/frame_pass.h"
#include "conversion/milestones.h"
#include "tests/support/memory_file.h"

namespace tobrino::testing {

// A platform that has no thread to give: the calling thread does it all.
class NoThreads final : public Threads {
 public:
  std::unique_ptr<WorkerThread> Start(std::function<void()>) override { return nullptr; }
  std::unique_ptr<ReadyCount> NewReadyCount() override { return nullptr; }
  int Concurrency() override { return 4; }
};

// Bytes that can only be read in order, as a pipe gives them: each read
// returns at most `piece` bytes (or all asked for when 0), and counts them.
class StreamOfBytes final : public ByteSource {
 public:
  explicit StreamOfBytes(std::string bytes, std::size_t piece = 0)
      : bytes_(std::move(bytes)), piece_(piece) {}
  std::int64_t Read(void* into, std::size_t bytes) override {
    std::size_t done = 0;
    // As a pipe read until the count or the end, in pieces.
    while (done < bytes && position_ < bytes_.size()) {
      std::size_t n = std::min(bytes - done, bytes_.size() - position_);
      if (piece_ > 0) n = std::min(n, piece_);
      std::memcpy(static_cast<char*>(into) + done, bytes_.data() + position_, n);
      position_ += n;
      done += n;
      ++reads;
    }
    bytesRead += done;
    return static_cast<std::int64_t>(done);
  }
  bool Move(std::int64_t) override { return false; }
  std::int64_t Position() override { return static_cast<std::int64_t>(position_); }
  std::int64_t Size() override { return -1; }
  std::int64_t ReadAt(std::int64_t, void*, std::size_t) override { return -1; }
  bool Seekable() override { return false; }

  std::size_t bytesRead = 0;
  int reads = 0;

 private:
  std::string bytes_;
  std::size_t piece_;
  std::size_t position_ = 0;
};

struct PassRun {
  PassOutcome outcome;
  std::vector<std::uint8_t> bytes;     // every output, as the sink received them
  std::vector<std::int64_t> calls;     // the frames of afterFrame's calls
  std::vector<std::int64_t> handedAt;  // output frames gone to the sink at each call
  std::int64_t sinkCalls = 0;
  std::int64_t sinkCallsAfterStop = 0;
  std::int64_t bytesRead = 0;  // from the source
};

struct PassSetup {
  SampleLayout layout;  // frames: those in `data`
  std::int32_t rate = 8000;
  const LowPass* lowPass = nullptr;
  const InterpolationKernel* kernel = nullptr;
  bool stream = false;                 // read as a stream, not a file
  std::size_t streamPiece = 0;         // the stream's reads give at most this many bytes
  std::int64_t claimed = -1;           // a stream: the frames its header claims (-1: all of `data`)
  std::optional<std::int64_t> stopAt;  // afterFrame returns false at this frame
};

inline PassRun RunPass(const std::string& data, const PassSetup& setup, Threads& threads) {
  PassRun run;
  FramePass pass;
  pass.layout = setup.layout;
  pass.rate = setup.rate;
  pass.lowPass = setup.lowPass;
  pass.kernel = setup.kernel;
  std::optional<MemoryFile> file;
  std::optional<StreamOfBytes> streamBytes;
  std::optional<FrameReader> reader;
  std::optional<FrameStream> stream;
  if (setup.stream) {
    streamBytes.emplace(data, setup.streamPiece);
    const std::int64_t claimed = setup.claimed >= 0 ? setup.claimed : setup.layout.frames;
    pass.layout.frames = claimed;
    stream.emplace(*streamBytes, setup.layout.FrameBytes(), claimed);
    pass.stream = &*stream;
  } else {
    file.emplace(std::string(7, 'h') + data);  // the data from byte 7 on
    reader.emplace(*file, 7, pass.layout);
    pass.reader = &*reader;
  }
  std::int64_t handed = 0;
  bool stopped = false;
  const auto kept = static_cast<std::int64_t>(setup.layout.KeptChannels());
  run.outcome = ConvertFrames(
      pass, threads,
      [&](const std::uint8_t* bytes, std::size_t count) {
        run.bytes.insert(run.bytes.end(), bytes, bytes + count);
        handed += static_cast<std::int64_t>(count) / kept;
        ++run.sinkCalls;
        if (stopped) ++run.sinkCallsAfterStop;
        return true;
      },
      [&](std::int64_t k) {
        run.calls.push_back(k);
        run.handedAt.push_back(handed);
        if (setup.stopAt && k >= *setup.stopAt) {
          stopped = true;
          return false;
        }
        return true;
      });
  run.bytesRead =
      setup.stream ? static_cast<std::int64_t>(streamBytes->bytesRead) : file->bytesRead.load();
  return run;
}

// The layout of `channels` channels of 8- or 16-bit samples.
inline SampleLayout PlainLayout(std::int64_t frames, std::int32_t channels, int bits,
                                bool mix = false) {
  SampleLayout layout;
  layout.frames = frames;
  layout.channels = channels;
  layout.encoding = bits == 8 ? SampleEncoding::kUnsigned8 : SampleEncoding::kSigned16;
  layout.bytesPerSample = bits / 8;
  layout.mix = mix && channels >= 2;
  return layout;
}

// SampleBuffer values (without the copied frame) packed as 8- or 16-bit
// samples.
inline std::string Packed(const std::vector<std::int16_t>& values, int bits) {
  std::string data;
  for (const std::int16_t v : values) {
    if (bits == 8) {
      data += static_cast<char>(v);
    } else {
      data += static_cast<char>(v & 0xFF);
      data += static_cast<char>((v >> 8) & 0xFF);
    }
  }
  return data;
}

// The frames the run is told of: every multiple of 10000, then the last.
inline std::vector<std::int64_t> Milestones(std::int64_t frames) {
  std::vector<std::int64_t> milestones;
  for (std::int64_t k = 0; k < frames; k += kMilestoneFrames) milestones.push_back(k);
  if ((frames - 1) % kMilestoneFrames != 0) milestones.push_back(frames - 1);
  return milestones;
}

}  // namespace tobrino::testing
