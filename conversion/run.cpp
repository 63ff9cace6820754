#include "conversion/run.h"

#include <algorithm>
#include <new>
#include <optional>
#include <set>

#include "conversion/au_writer.h"
#include "conversion/frame_pass.h"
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
  // The standard output works in 16-bit steps, an 8-bit file's too.
  wave.layout.centred =
      settings.StandardMuLaw && wave.layout.encoding == SampleEncoding::kUnsigned8;
  // A stream's frames, until it ends, are the most it may give.
  const std::int64_t n = wave.layout.frames;
  const std::int32_t ch = wave.format.channels;
  const std::int32_t rate = wave.format.sampleRate;

  // Limits, all enforced before anything is allocated for the output (a
  // stream's, that depend on its length, once it has ended).
  if (rate < 1) return Refused(wavPath, RunEnding::kRefused, Refusal::kUnsupported);
  if (!wave.stream && n > kMaxInputFrames) {
    return Refused(wavPath, RunEnding::kRefused, Refusal::kOutOfMemory);
  }
  const std::int64_t outputFrames = OutputFrameCount(n, rate);
  if (!wave.stream && outputFrames * ch > INT32_MAX) {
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
  std::optional<FrameReader> reader;
  std::optional<FrameStream> stream;
  FramePass pass;
  pass.layout = wave.layout;
  pass.rate = rate;
  pass.lowPass = lowPass ? &*lowPass : nullptr;
  if (wave.stream) {
    stream.emplace(*wave.file, wave.layout.FrameBytes(), n);
    pass.stream = &*stream;
  } else {
    reader.emplace(*wave.file, wave.dataOffset, wave.layout);
    pass.reader = &*reader;
  }
  if (!PassFits(pass) || (lowPass && !lowPass->Prepare())) {
    return Refused(wavPath, RunEnding::kRefused, Refusal::kOutOfMemory);
  }

  // A stream's header says what its WAV header claims (as AU does, 0xFFFFFFFF
  // for a size not known), and is set right once the stream has ended.
  constexpr std::int64_t kMostBytes = INT32_MAX;
  const std::int64_t claimedBytes = std::min(outputFrames * ch, kMostBytes);
  AuHeader header =
      MakeAuHeader(static_cast<std::uint32_t>(outputFrames), static_cast<std::uint32_t>(ch));
  if (wave.stream)
    header.dataSize = wave.toTheEnd ? 0xFFFFFFFF : static_cast<std::uint32_t>(claimedBytes);
  OutputSpool spool(platform.files, outputPath, job.naming,
                    24 + static_cast<std::uint64_t>(claimedBytes));
  const auto headerBytes = AuHeaderBytes(header);
  if (!spool.Append(headerBytes.data(), headerBytes.size())) {
    return Refused(wavPath, RunEnding::kRefused, Refusal::kOutOfMemory);
  }

  host.Progress(20);
  std::int64_t written = 0;
  const PassOutcome converted = ConvertFrames(
      pass, platform.threads,
      [&](const std::uint8_t* bytes, std::size_t count) {
        // A stream's output may grow past what the header can hold: it ends
        // the run as too large.
        written += static_cast<std::int64_t>(count);
        return written <= claimedBytes && spool.Append(bytes, count);
      },
      [&](std::int64_t k) {
        if (host.StopRequested() && host.ConfirmStop()) return false;
        if (k % kMilestoneFrames == 0) host.Progress(MilestonePercent(n, k));
        return true;
      });
  if (converted.end == PassEnd::kStopped) return Ended(wavPath, RunEnding::kAborted);
  if (converted.end == PassEnd::kNoMemory || converted.inputFrames > kMaxInputFrames) {
    return Refused(wavPath, RunEnding::kRefused, Refusal::kOutOfMemory);
  }
  // A stream that ended before its first whole frame holds no sound.
  if (converted.inputFrames < 1) return Refused(wavPath, RunEnding::kLoadFailed, Refusal::kNotWave);
  wave.file.reset();  // every frame has been read: the file is closed
  if (wave.stream) {
    // Where the AU file goes straight to a stream, what went out stays out.
    const auto exact = AuHeaderBytes(MakeAuHeader(
        static_cast<std::uint32_t>(converted.outputFrames), static_cast<std::uint32_t>(ch)));
    if (exact != headerBytes) spool.Rewrite(0, exact.data(), exact.size());
  }
  host.Progress(80);

  const SaveOutcome saved =
      SaveAu(host, platform.files, settings.WarnOverWrite, outputPath, job.naming, spool, inputs);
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
