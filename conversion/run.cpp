#include "conversion/run.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>

#include "conversion/au_writer.h"
#include "conversion/frame_pass.h"
#include "conversion/heap_array.h"
#include "conversion/resampler.h"
#include "conversion/saving.h"
#include "conversion/wave_reader.h"

namespace tobrino {

namespace {

char AsciiLower(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

FileResult Refused(const std::string& path, RunEnding ending, Refusal why) {
  return FileResult{path, ending, why, {}};
}

// The output frames as they come, in order, in memory.
class OutputCollection {
 public:
  // Room for `bytes` from the start; a stream's grows as it goes.
  bool Reserve(std::size_t bytes) { return Grow(bytes); }
  bool Append(const std::uint8_t* bytes, std::size_t count) {
    if (size_ + count > capacity_ && !Grow(std::max(size_ + count, capacity_ * 2))) return false;
    std::memcpy(data_.get() + size_, bytes, count);
    size_ += count;
    return true;
  }
  const std::uint8_t* data() const { return data_.get(); }
  std::size_t size() const { return size_; }

 private:
  bool Grow(std::size_t capacity) {
    void* grown = std::realloc(data_.get(), capacity == 0 ? 1 : capacity);
    if (grown == nullptr) return false;
    data_.release();
    data_.reset(static_cast<std::uint8_t*>(grown));
    capacity_ = capacity;
    return true;
  }
  struct Free {
    void operator()(std::uint8_t* p) const { std::free(p); }
  };
  std::unique_ptr<std::uint8_t, Free> data_;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
};

// Loads, converts and saves one file. Its input and its buffers are gone
// when it returns, before the host tells of a refusal.
FileResult ConvertFile(const RunPlatform& platform, const RunSettings& settings,
                       const ConversionJob& job) {
  RunHost& host = platform.host;
  const std::string& wavPath = job.wavPath;
  const std::string outputPath = job.auPath.empty() ? OutputPathFor(wavPath) : job.auPath;
  WaveInput wave = LoadWave(platform.files, wavPath.c_str(), settings.ConvertToMono);
  if (wave.refusal != Refusal::kNone) {
    return Refused(wavPath, RunEnding::kLoadFailed, wave.refusal);
  }
  // The standard output works in 16-bit steps, an 8-bit file's too.
  wave.layout.centred =
      settings.StandardMuLaw && wave.layout.encoding == SampleEncoding::kUnsigned8;
  // A stream's frames, until it ends, are the most it may give.
  const std::int64_t n = wave.layout.frames;
  const std::int32_t ch = wave.format.channels;
  const std::int32_t rate = wave.format.sampleRate;

  // Limits, all enforced before anything is allocated for the output.
  if (rate < 1) return Refused(wavPath, RunEnding::kRefused, Refusal::kUnsupported);
  if (!wave.stream && n > kMaxInputFrames) {
    return Refused(wavPath, RunEnding::kRefused, Refusal::kOutOfMemory);
  }
  const std::int64_t outputFrames = OutputFrameCount(n, rate);
  if (!wave.stream && outputFrames * ch > INT32_MAX) {
    return Refused(wavPath, RunEnding::kRefused, Refusal::kOutOfMemory);
  }
  if (outputPath.size() > kMaxOutputPath) {
    return Refused(wavPath, RunEnding::kRefused, Refusal::kNameTooLong);
  }
  std::optional<LowPass> lowPass;
  if (settings.StandardMuLaw) lowPass.emplace(rate);
  const LowPass* filter = lowPass ? &*lowPass : nullptr;
  std::optional<FrameReader> reader;
  std::optional<FrameStream> stream;
  FramePass pass;
  pass.layout = wave.layout;
  pass.rate = rate;
  pass.lowPass = filter;
  if (wave.stream) {
    stream.emplace(*wave.file, wave.layout.FrameBytes(), n);
    pass.stream = &*stream;
  } else {
    reader.emplace(*wave.file, wave.dataOffset, wave.layout);
    pass.reader = &*reader;
  }
  OutputCollection OutputBuffer;
  if (!PassFits(pass) || (lowPass && !lowPass->Prepare()) ||
      !OutputBuffer.Reserve(wave.stream ? 0 : static_cast<std::size_t>(outputFrames * ch))) {
    return Refused(wavPath, RunEnding::kRefused, Refusal::kOutOfMemory);
  }

  host.Progress(20);
  const PassOutcome converted = ConvertFrames(
      pass, platform.threads,
      [&](const std::uint8_t* bytes, std::size_t count) {
        // A stream's output may grow past what the header can hold: it ends
        // the run as too large.
        return OutputBuffer.size() + count <= INT32_MAX && OutputBuffer.Append(bytes, count);
      },
      [&](std::int64_t k) {
        if (host.StopRequested() && host.ConfirmStop()) return false;
        if (k % kMilestoneFrames == 0) host.Progress(MilestonePercent(n, k));
        return true;
      });
  if (converted.end == PassEnd::kStopped) {
    return FileResult{wavPath, RunEnding::kAborted, Refusal::kNone, {}};
  }
  if (converted.end == PassEnd::kNoMemory || converted.inputFrames > kMaxInputFrames) {
    return Refused(wavPath, RunEnding::kRefused, Refusal::kOutOfMemory);
  }
  // A stream that ended before its first whole frame holds no sound.
  if (converted.inputFrames < 1) return Refused(wavPath, RunEnding::kLoadFailed, Refusal::kNotWave);
  wave.file.reset();  // every frame has been read: the file is closed
  host.Progress(80);

  const AuOutput output{MakeAuHeader(static_cast<std::uint32_t>(converted.outputFrames),
                                     static_cast<std::uint32_t>(ch)),
                        OutputBuffer.data()};
  const SaveOutcome saved =
      SaveAu(host, platform.files, settings.WarnOverWrite, outputPath, output);
  if (!saved.written) return FileResult{wavPath, RunEnding::kCancelled, Refusal::kNone, {}};
  host.FileWritten(saved.name);
  return FileResult{wavPath, RunEnding::kFinished, Refusal::kNone, saved.name};
}

}  // namespace

std::string OutputPathFor(const std::string& wavPath) {
  std::string out = wavPath;
  static constexpr char kWav[] = ".wav";
  const std::size_t length = out.size();
  if (length >= 4) {
    bool equal = true;
    for (std::size_t i = 0; i < 4; ++i) {
      equal = equal && AsciiLower(out[length - 4 + i]) == kWav[i];
    }
    if (equal) out.resize(length - 4);
  }
  out += ".au";
  return out;
}

RunOutcome ConvertFiles(const RunPlatform& platform, const RunSettings& settings,
                        const std::vector<ConversionJob>& jobs) {
  RunHost& host = platform.host;
  const int count = static_cast<int>(jobs.size());
  host.RunStarting(count);
  RunOutcome outcome;
  for (int i = 0; i < count; ++i) {
    const ConversionJob& job = jobs[static_cast<std::size_t>(i)];
    host.FileStarting(i + 1, count, job.wavPath);
    outcome.files.push_back(ConvertFile(platform, settings, job));
    const FileResult& file = outcome.files.back();
    if (file.refusal != Refusal::kNone) host.FileRefused(file.path, file.refusal);
    if (file.ending == RunEnding::kAborted) break;  // the files after it are not begun
  }
  if (!outcome.files.empty()) {
    const RunEnding last = outcome.files.back().ending;
    const bool finished = outcome.AnyWritten() && !outcome.Aborted();
    outcome.ending = count == 1 ? last : finished ? RunEnding::kFinished : last;
  }
  host.RunFinished(outcome);
  return outcome;
}

RunOutcome ConversionRun(const RunPlatform& platform, const RunSettings& settings,
                         const std::string& wavPath) {
  return ConvertFiles(platform, settings, {ConversionJob{wavPath, {}}});
}

}  // namespace tobrino
