#include "conversion/run.h"

#include <algorithm>
#include <new>
#include <optional>
#include <set>

#include "conversion/au_writer.h"
#include "conversion/frame_map.h"
#include "conversion/frame_pass.h"
#include "conversion/frame_reader.h"
#include "conversion/low_pass.h"
#include "conversion/milestones.h"
#include "conversion/output_spool.h"
#include "conversion/saving.h"
#include "conversion/wave_reader.h"

namespace tobrino {

namespace {

char AsciiLower(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

FileResult Refused(const std::string& path, RunEnding ending, Refusal why,
                   std::string reason = {}) {
  FileResult file;
  file.path = path;
  file.ending = ending;
  file.refusal = why;
  file.reason = std::move(reason);
  return file;
}

FileResult Ended(const std::string& path, RunEnding ending, std::string written = {}) {
  FileResult file;
  file.path = path;
  file.ending = ending;
  file.written = std::move(written);
  return file;
}

// A file that could not be read: the platform's words for why.
FileResult Unreadable(const std::string& path, ByteSource& file) {
  return Refused(path, RunEnding::kLoadFailed, Refusal::kCannotRead,
                 file.ReadFailure().value_or(std::string()));
}

// Tells the host why the file was not converted.
void TellRefusal(RunHost& host, const FileResult& file) {
  if (file.refusal == Refusal::kUnsupported && file.unsupported.kind != FormatField::Kind::kNone) {
    host.FormatRefused(file.path, file.unsupported);
  } else {
    host.FileRefused(file.path, file.refusal, file.reason);
  }
}

// One file loaded, converted and saved, step by step. Its input and its
// buffers are gone when it ends, before the host tells of a refusal.
class FileConversion {
 public:
  // `inputs`: the files of the whole run, which no output may replace.
  FileConversion(const RunPlatform& platform, const RunSettings& settings, const ConversionJob& job,
                 const std::string& outputPath, const std::vector<FileIdentity>& inputs)
      : platform_(platform),
        settings_(settings),
        wavPath_(job.wavPath),
        outputPath_(outputPath),
        naming_(job.naming),
        inputs_(inputs) {}

  FileResult Run() {
    wave_ = LoadWave(platform_.files, wavPath_.c_str(), settings_.ConvertToMono);
    if (wave_.refusal != Refusal::kNone) {
      FileResult refused =
          Refused(wavPath_, RunEnding::kLoadFailed, wave_.refusal, std::move(wave_.reason));
      refused.unsupported = wave_.unsupported;
      return refused;
    }
    // The standard output works in 16-bit steps, an 8-bit file's too.
    wave_.layout.centred =
        settings_.StandardMuLaw && wave_.layout.encoding == SampleEncoding::kUnsigned8;
    Refusal why = Limits();
    if (why == Refusal::kNone) why = SetUpPass();
    if (why == Refusal::kCannotRead) return Unreadable(wavPath_, *wave_.file);
    if (why != Refusal::kNone) {
      FileResult refused = Refused(wavPath_, RunEnding::kRefused, why);
      refused.unsupported = unsupported_;
      return refused;
    }
    return ConvertAndSave();
  }

 private:
  std::int64_t frames() const { return pass_.layout.frames; }
  std::int32_t channels() const { return wave_.format.channels; }
  std::int32_t rate() const { return wave_.format.sampleRate; }
  // The AU file's frames for `n` input frames: the standard output gives the
  // input's own length.
  std::int64_t OutputFramesOf(std::int64_t n) const {
    return settings_.StandardMuLaw ? StandardOutputFrameCount(n, rate())
                                   : OutputFrameCount(n, rate());
  }

  // Limits, all enforced before anything is allocated for the output (a
  // stream's, that depend on its length, once it has ended).
  Refusal Limits() {
    const std::int64_t n = wave_.layout.frames;  // a stream's: the most it may give
    if (rate() < 1) {
      unsupported_ = FormatField{FormatField::Kind::kSampleRate, rate(), 0};
      return Refusal::kUnsupported;
    }
    if (settings_.StandardMuLaw && rate() > kMaxStandardRate) {
      unsupported_ = FormatField{FormatField::Kind::kStandardRate, rate(), 0};
      return Refusal::kUnsupported;
    }
    if (!wave_.stream && n > kMaxInputFrames) return Refusal::kOutOfMemory;
    if (!wave_.stream && OutputFramesOf(n) * channels() > INT32_MAX) {
      return Refusal::kOutOfMemory;
    }
    if (outputPath_.size() > platform_.maxOutputPath) return Refusal::kNameTooLong;
    // Nothing is written over a file that the run reads, under whatever name.
    const std::optional<FileIdentity> target = platform_.files.IdentityOf(outputPath_.c_str());
    if (target && std::find(inputs_.begin(), inputs_.end(), *target) != inputs_.end()) {
      return Refusal::kOutputIsInput;
    }
    return Refusal::kNone;
  }

  // The pass over the input's frames: where they lie in a file, or in order
  // from a stream. A stream whose windows might need more than a window may
  // hold is read into memory as far as that limit first: short enough, it
  // is converted as the same bytes in a file are; else it is refused as
  // they are.
  Refusal SetUpPass() {
    if (settings_.StandardMuLaw) lowPass_.emplace(rate());
    pass_.layout = wave_.layout;
    pass_.rate = rate();
    pass_.lowPass = lowPass_ ? &*lowPass_ : nullptr;
    const std::size_t frameBytes = wave_.layout.FrameBytes();
    if (wave_.stream) {
      stream_.emplace(*wave_.file, frameBytes, wave_.layout.frames);
      pass_.stream = &*stream_;
      if (!PassFits(pass_)) {
        const auto most = static_cast<std::int64_t>(kMaxWindowInput / frameBytes);
        held_.emplace(*stream_, frameBytes, most);
        if (stream_->failed()) return Refusal::kCannotRead;
        if (held_->frames() >= most) return Refusal::kOutOfMemory;
        pass_.layout.frames = held_->frames();
        pass_.stream = nullptr;
        reader_.emplace(*held_, 0, pass_.layout);
        pass_.reader = &*reader_;
        if (OutputFramesOf(frames()) * channels() > INT32_MAX) {
          return Refusal::kOutOfMemory;
        }
      }
    } else {
      reader_.emplace(*wave_.file, wave_.dataOffset, wave_.layout);
      pass_.reader = &*reader_;
    }
    if (!PassFits(pass_)) return Refusal::kOutOfMemory;
    if (lowPass_) lowPass_->Prepare();
    return Refusal::kNone;
  }

  FileResult ConvertAndSave() {
    // A stream's header says what its WAV header claims (as AU does,
    // 0xFFFFFFFF for a size not known), and is set right once the stream has
    // ended.
    constexpr std::int64_t kMostBytes = INT32_MAX;
    const std::int64_t outputFrames = OutputFramesOf(frames());
    const std::int64_t claimedBytes = std::min(outputFrames * channels(), kMostBytes);
    const bool streamed = pass_.stream != nullptr;
    AuHeader header = MakeAuHeader(static_cast<std::uint32_t>(outputFrames),
                                   static_cast<std::uint32_t>(channels()));
    if (streamed) {
      header.dataSize = wave_.toTheEnd ? 0xFFFFFFFF : static_cast<std::uint32_t>(claimedBytes);
    }
    OutputSpool spool(platform_.files, outputPath_, naming_,
                      24 + static_cast<std::uint64_t>(claimedBytes));
    const auto headerBytes = AuHeaderBytes(header);
    if (!spool.Append(headerBytes.data(), headerBytes.size())) {
      return Refused(wavPath_, RunEnding::kRefused, Refusal::kOutOfMemory);
    }
    const PassOutcome converted = Convert(spool, claimedBytes);
    if (converted.end == PassEnd::kStopped) return Ended(wavPath_, RunEnding::kAborted);
    if (converted.end == PassEnd::kReadFailed) return Unreadable(wavPath_, *wave_.file);
    if (converted.end == PassEnd::kNoMemory || converted.inputFrames > kMaxInputFrames) {
      return Refused(wavPath_, RunEnding::kRefused, Refusal::kOutOfMemory);
    }
    // A stream that ended before its first whole frame holds no sound.
    if (converted.inputFrames < 1) {
      return Refused(wavPath_, RunEnding::kLoadFailed, Refusal::kNotWave);
    }
    const std::uint64_t missing = MissingBytes();
    wave_.file.reset();  // every frame has been read: the file is closed
    if (streamed) {
      // Where the AU file goes straight to a stream, what went out stays out.
      const auto exact =
          AuHeaderBytes(MakeAuHeader(static_cast<std::uint32_t>(converted.outputFrames),
                                     static_cast<std::uint32_t>(channels())));
      if (exact != headerBytes) spool.Rewrite(0, exact.data(), exact.size());
    }
    platform_.host.Progress(80);

    const SaveOutcome saved = SaveAu(platform_.host, platform_.files, settings_.WarnOverWrite,
                                     outputPath_, naming_, spool, inputs_);
    if (saved.ending != RunEnding::kFinished) return Ended(wavPath_, saved.ending);
    platform_.host.FileWritten(saved.name, saved.otherLinksKept);
    if (missing > 0) platform_.host.InputCutShort(wavPath_, missing);
    FileResult written = Ended(wavPath_, RunEnding::kFinished, saved.name);
    written.missingBytes = missing;
    return written;
  }

  // The bytes of data the header claims that the input did not hold: a
  // file's as its size tells, a stream's once it has ended short of them.
  std::uint64_t MissingBytes() const {
    if (!stream_) return wave_.missingBytes;
    if (wave_.toTheEnd || !stream_->endedShort() || stream_->bytes() >= wave_.dataSize) return 0;
    return wave_.dataSize - stream_->bytes();
  }

  PassOutcome Convert(OutputSpool& spool, std::int64_t claimedBytes) {
    RunHost& host = platform_.host;
    host.Progress(20);
    std::int64_t written = 0;
    // The bar follows the frames the header claims.
    const std::int64_t n = frames();
    return ConvertFrames(
        pass_, platform_.threads,
        [&](const std::uint8_t* bytes, std::size_t count) {
          // A stream's output may grow past what the header can hold: it
          // ends the run as too large.
          written += static_cast<std::int64_t>(count);
          return written <= claimedBytes && spool.Append(bytes, count);
        },
        [&](std::int64_t k) {
          if (host.StopRequested() && host.ConfirmStop()) return false;
          if (k % kMilestoneFrames == 0) host.Progress(MilestonePercent(n, k));
          return true;
        },
        // A stream that keeps the run waiting: a request to stop is asked
        // at once, and an answer to go on waits on.
        [&] { return !(host.StopRequested() && host.ConfirmStop()); });
  }

  const RunPlatform& platform_;
  const RunSettings& settings_;
  const std::string& wavPath_;
  const std::string& outputPath_;
  const Naming naming_;
  const std::vector<FileIdentity>& inputs_;
  WaveInput wave_;
  std::optional<LowPass> lowPass_;
  std::optional<FrameStream> stream_;
  std::optional<HeldStream> held_;
  std::optional<FrameReader> reader_;
  FramePass pass_;
  FormatField unsupported_;  // Limits' kUnsupported: the field
};

// A file's conversion, with running out of memory anywhere a refusal like
// any other.
FileResult ConvertFile(const RunPlatform& platform, const RunSettings& settings,
                       const ConversionJob& job, const std::string& outputPath,
                       const std::vector<FileIdentity>& inputs) {
  try {
    return FileConversion(platform, settings, job, outputPath, inputs).Run();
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
      outcome.files.push_back(ConvertFile(platform, settings, job, outputPath, inputs));
    }
    const FileResult& file = outcome.files.back();
    if (file.ending == RunEnding::kFinished) taken.insert(nameOf(file.written));
    if (file.refusal != Refusal::kNone) TellRefusal(host, file);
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

}  // namespace tobrino
