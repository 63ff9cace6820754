#include "conversion/run.h"

#include <optional>
#include <set>

#include "conversion/au_writer.h"
#include "conversion/channel_pass.h"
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

// Loads, converts and saves one file. Its input and its buffers are gone
// when it returns, before the host tells of a refusal.
FileResult ConvertFile(const RunPlatform& platform, const RunSettings& settings,
                       const ConversionJob& job, const std::string& outputPath) {
  RunHost& host = platform.host;
  const std::string& wavPath = job.wavPath;
  WaveInput wave = LoadWave(platform.files, wavPath.c_str(), settings.ConvertToMono);
  if (wave.refusal != Refusal::kNone) {
    return Refused(wavPath, RunEnding::kLoadFailed, wave.refusal);
  }
  const std::int64_t n = wave.layout.frames;
  const std::int32_t ch = wave.format.channels;
  const std::int32_t rate = wave.format.sampleRate;

  // Limits, all enforced before anything is allocated for the output.
  if (rate < 1) return Refused(wavPath, RunEnding::kRefused, Refusal::kUnsupported);
  if (n > kMaxInputFrames) return Refused(wavPath, RunEnding::kRefused, Refusal::kOutOfMemory);
  const std::int64_t outputFrames = OutputFrameCount(n, rate);
  if (outputFrames * ch > INT32_MAX) {
    return Refused(wavPath, RunEnding::kRefused, Refusal::kOutOfMemory);
  }
  if (outputPath.size() > platform.maxOutputPath) {
    return Refused(wavPath, RunEnding::kRefused, Refusal::kNameTooLong);
  }
  std::optional<LowPass> lowPass;
  if (settings.StandardMuLaw) lowPass.emplace(rate);
  const LowPass* filter = lowPass ? &*lowPass : nullptr;
  HeapArray<std::uint8_t> OutputBuffer;
  HeapArray<std::int16_t> SampleBuffer;  // the calling thread's window of the input
  if (!OutputBuffer.Allocate(static_cast<std::size_t>(outputFrames * ch)) ||
      !SampleBuffer.Allocate(WindowValues(wave.layout, rate, filter)) ||
      (lowPass && !lowPass->Prepare())) {
    return Refused(wavPath, RunEnding::kRefused, Refusal::kOutOfMemory);
  }

  host.Progress(20);
  const FrameReader reader(*wave.file, wave.dataOffset, wave.layout);
  ChannelPass pass;
  pass.reader = &reader;
  pass.rate = rate;
  pass.sixteenBit = wave.format.bitsPerSample == 16;
  pass.output = OutputBuffer.data();
  pass.outputChannels = ch;
  pass.outputFrames = outputFrames;
  pass.lowPass = filter;
  for (std::int32_t i = 0; i < ch; ++i) {
    pass.channel = i;
    const bool done =
        ConvertChannelPass(pass, platform.threads, SampleBuffer.data(), [&](std::int64_t k) {
          if (host.StopRequested() && host.ConfirmStop()) return false;
          if (k % kMilestoneFrames == 0) host.Progress(MilestonePercent(n, i, k, ch));
          return true;
        });
    if (!done) return FileResult{wavPath, RunEnding::kAborted, Refusal::kNone, {}};
  }
  wave.file.reset();  // every frame has been read: the file is closed
  SampleBuffer.reset();
  host.Progress(80);

  const AuOutput output{
      MakeAuHeader(static_cast<std::uint32_t>(outputFrames), static_cast<std::uint32_t>(ch)),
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
  // The names of the outputs of the files begun so far, and of those written.
  std::set<std::string> taken;
  auto nameOf = [&](const std::string& path) {
    return platform.outputName ? platform.outputName(path) : path;
  };
  for (int i = 0; i < count; ++i) {
    const ConversionJob& job = jobs[static_cast<std::size_t>(i)];
    host.FileStarting(i + 1, count, job.wavPath);
    const std::string outputPath = job.auPath.empty() ? OutputPathFor(job.wavPath) : job.auPath;
    if (job.refusal != Refusal::kNone) {
      outcome.files.push_back(Refused(job.wavPath, RunEnding::kLoadFailed, job.refusal));
    } else if (!taken.insert(nameOf(outputPath)).second) {
      outcome.files.push_back(Refused(job.wavPath, RunEnding::kRefused, Refusal::kSameOutput));
    } else {
      outcome.files.push_back(ConvertFile(platform, settings, job, outputPath));
    }
    const FileResult& file = outcome.files.back();
    if (file.ending == RunEnding::kFinished) taken.insert(nameOf(file.written));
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
