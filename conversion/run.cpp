#include "conversion/run.h"

#include <algorithm>
#include <new>
#include <optional>
#include <set>

#include "conversion/au_writer.h"
#include "conversion/channel_pass.h"
#include "conversion/heap_array.h"
#include "conversion/output_spool.h"
#include "conversion/resampler.h"
#include "conversion/saving.h"
#include "conversion/wave_reader.h"

namespace tobrino {

namespace {

char AsciiLower(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

FileResult Refused(const std::string& path, RunEnding ending, Refusal why) {
  return FileResult{path, ending, why, {}, {}};
}

FileResult Ended(const std::string& path, RunEnding ending, std::string written = {}) {
  return FileResult{path, ending, Refusal::kNone, {}, std::move(written)};
}

// Loads, converts and saves one file. Its input and its buffers are gone
// when it returns, before the host tells of a refusal. `inputs`: the files
// of the whole run, which no output may replace.
FileResult ConvertFile(const RunPlatform& platform, const RunSettings& settings,
                       const ConversionJob& job, const std::string& outputPath,
                       const std::vector<FileIdentity>& inputs) {
  RunHost& host = platform.host;
  const std::string& wavPath = job.wavPath;
  WaveInput wave = LoadWave(platform.files, wavPath.c_str(), settings.ConvertToMono);
  if (wave.refusal != Refusal::kNone) {
    FileResult refused = Refused(wavPath, RunEnding::kLoadFailed, wave.refusal);
    refused.reason = std::move(wave.reason);
    return refused;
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
  // Nothing is written over a file that the run reads, under whatever name.
  const std::optional<FileIdentity> target = platform.files.IdentityOf(outputPath.c_str());
  if (target && std::find(inputs.begin(), inputs.end(), *target) != inputs.end()) {
    return Refused(wavPath, RunEnding::kRefused, Refusal::kOutputIsInput);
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

  const AuHeader header =
      MakeAuHeader(static_cast<std::uint32_t>(outputFrames), static_cast<std::uint32_t>(ch));
  OutputSpool spool(platform.files, outputPath, 24 + std::uint64_t{header.dataSize});
  const auto headerBytes = AuHeaderBytes(header);
  if (!spool.Append(headerBytes.data(), headerBytes.size())) {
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
    if (!done) return Ended(wavPath, RunEnding::kAborted);
  }
  wave.file.reset();  // every frame has been read: the file is closed
  SampleBuffer.reset();
  if (!spool.Append(OutputBuffer.data(), header.dataSize)) {
    return Refused(wavPath, RunEnding::kRefused, Refusal::kOutOfMemory);
  }
  OutputBuffer.reset();
  host.Progress(80);

  const SaveOutcome saved =
      SaveAu(host, platform.files, settings.WarnOverWrite, outputPath, spool, inputs);
  if (saved.ending != RunEnding::kFinished) return Ended(wavPath, saved.ending);
  host.FileWritten(saved.name, saved.otherLinksKept);
  return Ended(wavPath, RunEnding::kFinished, saved.name);
}

// ConvertFile, with running out of memory anywhere a refusal like any other.
FileResult ConvertFileInMemory(const RunPlatform& platform, const RunSettings& settings,
                               const ConversionJob& job, const std::string& outputPath,
                               const std::vector<FileIdentity>& inputs) {
  try {
    return ConvertFile(platform, settings, job, outputPath, inputs);
  } catch (const std::bad_alloc&) {
    return Refused(job.wavPath, RunEnding::kRefused, Refusal::kOutOfMemory);
  }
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
  std::vector<FileIdentity> inputs;
  for (const ConversionJob& job : jobs) {
    if (const auto id = platform.files.IdentityOf(job.wavPath.c_str())) inputs.push_back(*id);
  }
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
      outcome.files.push_back(ConvertFileInMemory(platform, settings, job, outputPath, inputs));
    }
    const FileResult& file = outcome.files.back();
    if (file.ending == RunEnding::kFinished) taken.insert(nameOf(file.written));
    if (file.refusal != Refusal::kNone) host.FileRefused(file.path, file.refusal, file.reason);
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
