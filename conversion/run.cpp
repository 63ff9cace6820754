#include "conversion/run.h"

#include <algorithm>
#include <new>
#include <optional>

#include "conversion/au_writer.h"
#include "conversion/file_conversion.h"
#include "conversion/frame_map.h"
#include "conversion/frame_pass.h"
#include "conversion/frame_reader.h"
#include "conversion/low_pass.h"
#include "conversion/milestones.h"
#include "conversion/output_spool.h"
#include "conversion/pass_schedule.h"
#include "conversion/saving.h"
#include "conversion/wave_reader.h"
#include "conversion/window_plan.h"

namespace tobrino {

namespace {

char AsciiLower(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

FileResult Refused(const std::string& path, RunEnding ending, Refusal why,
                   std::string reason = {}) {
  FileResult file = RefusedResult(path, ending, why);
  file.reason = std::move(reason);
  return file;
}

FileResult Ended(const std::string& path, RunEnding ending) {
  return EndedResult(path, ending);
}

// A file that could not be read: the platform's words for why.
FileResult Unreadable(const std::string& path, ByteSource& file) {
  return Refused(path, RunEnding::kLoadFailed, Refusal::kCannotRead,
                 file.ReadFailure().value_or(std::string()));
}

// The memory the filter's kept rows take.
std::size_t FilterBytes(const LowPass& lowPass) {
  std::int64_t values = 0;
  if (lowPass.rows() == LowPass::Rows::kKept) {
    values = lowPass.period() * lowPass.taps() + 2 * lowPass.denominator();
  } else if (lowPass.rows() == LowPass::Rows::kBetweenPhases) {
    values = 65 * lowPass.taps();  // the rows of the positions j / 64 of a frame
  }
  return static_cast<std::size_t>(values) * sizeof(float);
}

// The processor and the memory of a file's pass, from its filter's rows to
// its end, however it is left.
class PassShare {
 public:
  PassShare(FilePacing& pacing, const FramePass& pass, std::size_t bytes)
      : pacing_(pacing), threads_(pacing.BeginPass(pass, bytes)) {}
  ~PassShare() { pacing_.EndPass(); }
  PassShare(const PassShare&) = delete;
  PassShare& operator=(const PassShare&) = delete;
  Threads& threads() { return threads_; }

 private:
  FilePacing& pacing_;
  Threads& threads_;
};

// One file loaded and converted into its pending file, step by step. Its
// input and its buffers are gone when it ends, before the host tells of a
// refusal; only the pending file is taken on.
class FileConversion {
 public:
  FileConversion(const RunPlatform& platform, RunHost& host, FilePacing& pacing,
                 const RunSettings& settings, const FileOfRun& file)
      : platform_(platform),
        host_(host),
        pacing_(pacing),
        settings_(settings),
        wavPath_(file.job.wavPath),
        outputPath_(file.outputPath),
        naming_(file.job.naming),
        inputs_(file.inputs) {}

  // The file's ending where it ended before its AU file was whole.
  std::optional<FileResult> Convert() {
    wave_ = LoadWave(platform_.files, wavPath_.c_str(), settings_.ConvertToMono);
    if (wave_.refusal != Refusal::kNone) {
      FileResult refused =
          Refused(wavPath_, RunEnding::kLoadFailed, wave_.refusal, std::move(wave_.reason));
      refused.unsupported = wave_.unsupported;
      return refused;
    }
    // A stream is read once, in order, when its turn comes.
    if (wave_.stream && !pacing_.WaitForTurn()) return Ended(wavPath_, RunEnding::kAborted);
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
    const WindowPlan plan(pass_);
    PassShare share(pacing_, pass_,
                    ThreadBytes(pass_, plan) + (lowPass_ ? FilterBytes(*lowPass_) : 0));
    if (lowPass_) lowPass_->Prepare();
    return ConvertIntoSpool(share.threads());
  }

  std::unique_ptr<OutputSpool> TakeSpool() { return std::move(spool_); }
  std::uint64_t missingBytes() const { return missingBytes_; }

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
    return Refusal::kNone;
  }

  std::optional<FileResult> ConvertIntoSpool(Threads& threads) {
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
    // The whole AU file is held in memory only at the file's turn (the spool
    // asks only while it is appended to, during the conversion).
    spool_ = std::make_unique<OutputSpool>(platform_.files, outputPath_, naming_,
                                           24 + static_cast<std::uint64_t>(claimedBytes),
                                           [this] { return pacing_.WaitForTurn(); });
    OutputSpool& spool = *spool_;
    const auto headerBytes = AuHeaderBytes(header);
    if (!spool.Append(headerBytes.data(), headerBytes.size())) {
      return Refused(wavPath_, RunEnding::kRefused, Refusal::kOutOfMemory);
    }
    const PassOutcome converted = RunPass(spool, claimedBytes, threads);
    if (converted.end == PassEnd::kStopped) return Ended(wavPath_, RunEnding::kAborted);
    if (converted.end == PassEnd::kReadFailed) return Unreadable(wavPath_, *wave_.file);
    if (converted.end == PassEnd::kNoMemory || converted.inputFrames > kMaxInputFrames) {
      return Refused(wavPath_, RunEnding::kRefused, Refusal::kOutOfMemory);
    }
    // A stream that ended before its first whole frame holds no sound.
    if (converted.inputFrames < 1) {
      return Refused(wavPath_, RunEnding::kLoadFailed, Refusal::kNotWave);
    }
    missingBytes_ = MissingBytes();
    wave_.file.reset();  // every frame has been read: the file is closed
    if (streamed) {
      // Where the AU file goes straight to a stream, what went out stays out.
      const auto exact =
          AuHeaderBytes(MakeAuHeader(static_cast<std::uint32_t>(converted.outputFrames),
                                     static_cast<std::uint32_t>(channels())));
      if (exact != headerBytes) spool.Rewrite(0, exact.data(), exact.size());
    }
    host_.Progress(80);
    return std::nullopt;
  }

  // The bytes of data the header claims that the input did not hold: a
  // file's as its size tells, a stream's once it has ended short of them.
  std::uint64_t MissingBytes() const {
    if (!stream_) return wave_.missingBytes;
    if (wave_.toTheEnd || !stream_->endedShort() || stream_->bytes() >= wave_.dataSize) return 0;
    return wave_.dataSize - stream_->bytes();
  }

  PassOutcome RunPass(OutputSpool& spool, std::int64_t claimedBytes, Threads& threads) {
    RunHost& host = host_;
    host.Progress(20);
    std::int64_t written = 0;
    // The bar follows the frames the header claims.
    const std::int64_t n = frames();
    return ConvertFrames(
        pass_, threads,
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
  RunHost& host_;
  FilePacing& pacing_;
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
  std::uint64_t missingBytes_ = 0;
  std::unique_ptr<OutputSpool> spool_;
};

}  // namespace

ConvertedFile ConvertToSpool(const RunPlatform& platform, RunHost& host, FilePacing& pacing,
                             const RunSettings& settings, const FileOfRun& file) {
  ConvertedFile converted;
  try {
    FileConversion conversion(platform, host, pacing, settings, file);
    converted.ended = conversion.Convert();
    if (!converted.ended) {
      converted.spool = conversion.TakeSpool();
      converted.missingBytes = conversion.missingBytes();
    }
  } catch (const std::bad_alloc&) {
    converted.spool.reset();
    converted.ended = Refused(file.job.wavPath, RunEnding::kRefused, Refusal::kOutOfMemory);
  }
  return converted;
}

FileResult SaveConverted(const RunPlatform& platform, const RunSettings& settings,
                         const FileOfRun& file, const ConvertedFile& converted) {
  const SaveOutcome saved = SaveAu(platform.host, platform.files, settings.WarnOverWrite,
                                   file.outputPath, file.job.naming, *converted.spool, file.inputs);
  if (saved.ending != RunEnding::kFinished) return Ended(file.job.wavPath, saved.ending);
  platform.host.FileWritten(saved.name, saved.otherLinksKept);
  const std::uint64_t missing = converted.missingBytes;
  if (missing > 0) platform.host.InputCutShort(file.job.wavPath, missing);
  FileResult written = EndedResult(file.job.wavPath, RunEnding::kFinished, saved.name);
  written.missingBytes = missing;
  return written;
}

void TellRefusal(RunHost& host, const FileResult& file) {
  if (file.refusal == Refusal::kUnsupported && file.unsupported.kind != FormatField::Kind::kNone) {
    host.FormatRefused(file.path, file.unsupported);
  } else {
    host.FileRefused(file.path, file.refusal, file.reason);
  }
}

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

}  // namespace tobrino
