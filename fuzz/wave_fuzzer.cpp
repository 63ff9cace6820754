// Fuzzing target: LoadWave and the whole run behind it (load, convert, write
// to a memory file system), with scripted answers to every question.
//
// The input is the WAV file itself. Its last two bytes also choose the
// settings, the answers, the Save As names and a fault of the file system
// (see Script), so that one input decides one whole run; a file shorter than
// two bytes runs with everything off.
//
// Beyond the sanitizers' own checks, every run is held to what the program
// promises: LoadWave agrees with a plain reading of the bytes (ReadReference),
// every run ends through FinishRun exactly once, a refused input touches no
// file, a finished run leaves one complete AU file, and no file that existed
// before is changed unless the user agreed to replace it.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "conversion/run.h"
#include "conversion/texts.h"
#include "tests/support/fake_platform.h"

namespace {

using namespace tobrino;
using tobrino::testing::FakePlatform;

constexpr char kInput[] = "voice.wav";
constexpr char kOutput[] = "voice.au";
constexpr char kMissingFolder[] = "gone/voice.au";
constexpr char kOldOutput[] = "the user's own voice.au";
// Names the Save As dialog may give, in the order a script cycles through them.
const char* const kSaveNames[] = {"other.au", kOutput, kInput, kMissingFolder};

[[noreturn]] void Fail(const char* what, const std::string& detail = {}) {
  std::fprintf(stderr, "wave_fuzzer: %s%s%s\n", what, detail.empty() ? "" : ": ", detail.c_str());
  std::abort();
}

void Check(bool ok, const char* what, const std::string& detail = {}) {
  if (!ok) Fail(what, detail);
}

// What the last two bytes of the input choose.
struct Script {
  bool mono = false;
  bool warnOverWrite = false;
  bool message = false;
  bool outputExists = false;
  int overwriteAnswer = box::kIdYes;
  bool abortRequest = false;
  int abortAnswer = box::kIdNo;
  int saveNames = 0;  // names the dialog gives before it is cancelled
  int firstSaveName = 0;
  enum Fault { kNone, kDiskFull, kCloseFails, kOutputLocked } fault = kNone;
  std::size_t diskSpace = 0;

  static Script From(const std::uint8_t* data, std::size_t size) {
    Script s;
    if (size < 2) return s;
    const std::uint8_t a = data[size - 1];
    const std::uint8_t b = data[size - 2];
    static constexpr int kOverwriteAnswers[] = {box::kIdYes, box::kIdNo, box::kIdCancel,
                                                box::kIdOk};
    static constexpr std::size_t kDiskSpace[] = {0, 3, 24, 29};
    s.mono = a & 0x01;
    s.warnOverWrite = a & 0x02;
    s.message = a & 0x04;
    s.outputExists = a & 0x08;
    s.overwriteAnswer = kOverwriteAnswers[(a >> 4) & 3];
    s.abortRequest = a & 0x40;
    s.abortAnswer = (a & 0x80) ? box::kIdYes : box::kIdNo;
    s.saveNames = b & 3;
    s.firstSaveName = (b >> 2) & 3;
    s.fault = static_cast<Fault>((b >> 4) & 3);
    s.diskSpace = kDiskSpace[(b >> 6) & 3];
    return s;
  }
};

std::uint16_t Le16(const std::uint8_t* p) {
  return static_cast<std::uint16_t>(p[0] | p[1] << 8);
}
std::uint32_t Le32(const std::uint8_t* p) {
  return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 |
         std::uint32_t{p[3]} << 24;
}

// The WAV file read the plain way, from the whole byte array.
struct Reference {
  bool loaded = false;
  std::string message;  // when not loaded
  std::int32_t frames = 0;
  std::int32_t channels = 0;  // kept: 1 after a stereo mix
  std::int32_t rate = 0;
  int bits = 0;
  std::vector<std::int16_t> values;  // frames + 1 frames
};

Reference ReadReference(const std::uint8_t* d, std::size_t size, bool mono) {
  Reference r;
  auto refuse = [&](const char* message) {
    r.message = message;
    return r;
  };
  const std::int64_t end = static_cast<std::int64_t>(size);
  if (size < 36) return refuse(text::kCannotRead);
  if (std::memcmp(d, "RIFF", 4) != 0 || std::memcmp(d + 8, "WAVEfmt ", 8) != 0) {
    return refuse(text::kNotWave);
  }
  const int formatTag = Le16(d + 20);
  const int channels = static_cast<std::int16_t>(Le16(d + 22));
  const int bits = Le16(d + 34);
  if (formatTag != 1 || (bits != 8 && bits != 16) || channels < 1) {
    return refuse(text::kUnsupported);
  }
  std::int64_t at = 20 + std::int64_t{static_cast<std::int32_t>(Le32(d + 16))};
  if (at < 0) return refuse(text::kNotWave);
  for (;;) {
    if (at + 4 > end) return refuse(text::kNotWave);
    const bool data = std::memcmp(d + at, "data", 4) == 0;
    at += 4;
    if (data) break;
    if (at + 4 > end) return refuse(text::kNotWave);
    at += 4 + std::int64_t{Le32(d + at)};
  }
  if (at + 4 > end) return refuse(text::kNotWave);
  const std::int32_t dataSize = static_cast<std::int32_t>(Le32(d + at));
  at += 4;
  const int blockAlign = static_cast<std::int16_t>(Le16(d + 32));
  if (blockAlign == 0) return refuse(text::kNotWave);
  const std::int64_t frameBytes = std::int64_t{channels} * (bits / 8);
  const std::int64_t claimed = dataSize / blockAlign;
  const std::int64_t present = (end > at ? end - at : 0) / frameBytes;
  const std::int64_t frames = claimed < present ? claimed : present;
  if (frames < 1) return refuse(text::kNotWave);

  const bool mix = mono && channels == 2;
  r.loaded = true;
  r.frames = static_cast<std::int32_t>(frames);
  r.channels = mix ? 1 : channels;
  r.rate = static_cast<std::int32_t>(Le32(d + 24));
  r.bits = bits;
  auto sample = [&](std::int64_t index) -> int {
    return bits == 8 ? d[at + index] : static_cast<std::int16_t>(Le16(d + at + 2 * index));
  };
  for (std::int64_t f = 0; f < frames; ++f) {
    if (mix) {
      r.values.push_back(static_cast<std::int16_t>((sample(2 * f) + sample(2 * f + 1)) / 2));
    } else {
      for (int c = 0; c < channels; ++c) {
        r.values.push_back(static_cast<std::int16_t>(sample(f * channels + c)));
      }
    }
  }
  r.values.insert(r.values.end(), r.values.end() - r.channels, r.values.end());
  return r;
}

std::vector<std::string> Boxes(const FakePlatform& p) {
  return tobrino::testing::CallsStartingWith(p.calls, "box ");
}

std::string BoxText(const std::string& call) {
  const std::size_t at = call.find(" text=");
  return at == std::string::npos ? std::string() : call.substr(at + 6);
}

void PrepareRun(Run& run) {
  run.progressWindow = tobrino::testing::kProgressWindow;
  run.progressFrame = tobrino::testing::kProgressFrame;
}

// LoadWave alone, against the plain reading.
void CheckLoad(const std::string& wav, const Script& script, const Reference& expected) {
  FakePlatform platform;
  platform.files.files[kInput] = wav;
  Run run(platform.Platform(), RunSettings{0, 0, script.mono ? 1 : 0});
  PrepareRun(run);
  const int loaded = LoadWave(run, kInput);
  Check(loaded == (expected.loaded ? 1 : 0), "LoadWave's result differs from the plain reading",
        expected.message);
  if (!loaded) {
    const auto boxes = Boxes(platform);
    Check(boxes.size() == 1 &&
              boxes[0] == tobrino::testing::Box(box::kIconExclamation, expected.message),
          "refusal message", boxes.empty() ? "none" : boxes[0]);
    Check(platform.endCount == 1, "FinishRun after a refusal");
    Check(!run.SampleBuffer, "SampleBuffer left after a refusal");
    return;
  }
  Check(platform.calls.empty(), "LoadWave showed something on success");
  Check(run.InputFrames == expected.frames, "InputFrames",
        std::to_string(run.InputFrames) + " instead of " + std::to_string(expected.frames));
  Check(run.waveFormat.channels == expected.channels, "kept channel count");
  Check(run.waveFormat.sampleRate == expected.rate, "sample rate");
  Check(run.waveFormat.bitsPerSample == expected.bits, "bits per sample");
  Check(run.SampleBuffer.size() == expected.values.size(), "SampleBuffer size");
  Check(std::memcmp(run.SampleBuffer.data(), expected.values.data(),
                    expected.values.size() * sizeof(std::int16_t)) == 0,
        "SampleBuffer values differ from the file's samples");
}

// 1 - trunc((n / rate) * -8000.0), as the run must compute it.
std::int64_t ExpectedOutputFrames(std::int32_t n, std::int32_t rate) {
  const double p = (static_cast<double>(n) / rate) * -8000.0;
  return 1 - static_cast<std::int64_t>(p);
}

void CheckAuFile(const std::string& au, std::int64_t frames, std::int32_t channels) {
  const std::uint64_t dataSize = static_cast<std::uint64_t>(frames) * channels;
  Check(au.size() == 24 + dataSize, "AU file size",
        std::to_string(au.size()) + " instead of " + std::to_string(24 + dataSize));
  const auto* h = reinterpret_cast<const std::uint8_t*>(au.data());
  auto be32 = [&](int at) {
    return std::uint32_t{h[at]} << 24 | std::uint32_t{h[at + 1]} << 16 |
           std::uint32_t{h[at + 2]} << 8 | std::uint32_t{h[at + 3]};
  };
  Check(std::memcmp(h, ".snd", 4) == 0 && be32(4) == 24 && be32(8) == dataSize && be32(12) == 1 &&
            be32(16) == 8000 && be32(20) == static_cast<std::uint32_t>(channels),
        "AU header");
}

// The whole run, with the answers and the fault the script chooses.
void CheckRun(const std::string& wav, const Script& script, const Reference& expected) {
  FakePlatform platform;
  auto& fs = platform.files;
  fs.files[kInput] = wav;
  if (script.outputExists) fs.files[kOutput] = kOldOutput;
  fs.noCreate.insert(kMissingFolder);
  if (script.fault == Script::kDiskFull) fs.diskSpace = script.diskSpace;
  if (script.fault == Script::kCloseFails) fs.failClose = true;
  if (script.fault == Script::kOutputLocked) fs.writeLocked.insert(kOutput);
  const std::map<std::string, std::string> before = fs.files;

  std::set<std::string> agreed;  // names the user agreed to replace
  if (!script.warnOverWrite) agreed.insert(kOutput);
  for (int i = 0; i < script.saveNames; ++i) {
    const char* name = kSaveNames[(script.firstSaveName + i) % 4];
    platform.saveNames.push_back(std::string(name));
  }
  platform.saveNames.push_back(std::nullopt);

  const RunSettings settings{script.warnOverWrite ? 1 : 0, script.message ? 1 : 0,
                             script.mono ? 1 : 0};
  Run run(platform.Platform(), settings);
  PrepareRun(run);
  bool requested = false;
  int abortQuestions = 0;
  platform.afterCall = [&](const std::string& call) {
    if (call.rfind("bar ", 0) == 0 && script.abortRequest && !requested) {
      requested = true;
      run.RunFlag.store(0, std::memory_order_relaxed);
    }
    const std::string text = BoxText(call);
    if (text == text::kAbortQuestion) {
      ++abortQuestions;
      platform.answers.push_back(script.abortAnswer);
    } else if (call.rfind("box ", 0) == 0 && text.size() >= sizeof text::kExistsSuffix - 1 &&
               text.compare(text.size() - (sizeof text::kExistsSuffix - 1), std::string::npos,
                            text::kExistsSuffix) == 0) {
      platform.answers.push_back(script.overwriteAnswer);
      if (script.overwriteAnswer == box::kIdYes) agreed.insert(text.substr(0, text.find('\n')));
    } else if (call.rfind("saveas ", 0) == 0 && !platform.saveNames.empty() &&
               platform.saveNames.front()) {
      agreed.insert(*platform.saveNames.front());
    }
  };
  ConversionRun(run, kInput);

  Check(platform.endCount == 1, "FinishRun calls", std::to_string(platform.endCount));
  Check(!run.SampleBuffer && !run.OutputBuffer, "buffers left after the run");
  const auto& calls = platform.calls;
  std::size_t endAt = 0;
  while (endAt < calls.size() && calls[endAt].rfind("end ", 0) != 0) ++endAt;
  for (std::size_t i = endAt + 1; i < calls.size(); ++i) {
    Check(calls[i].rfind("release ", 0) == 0, "call after FinishRun", calls[i]);
  }
  const auto boxes = Boxes(platform);
  const bool finishShown =
      !boxes.empty() && boxes.back() == tobrino::testing::Box(box::kOk, text::kFinished);
  Check(finishShown == (run.ending == RunEnding::kFinished && script.message),
        "finish message shown on the wrong ending");
  Check(abortQuestions <= 1 || script.abortAnswer == box::kIdNo, "asked again after Yes");

  // Refusals, by the plain reading and the run's limits.
  std::string refusal;
  std::int64_t outputFrames = 0;
  if (!expected.loaded) {
    refusal = expected.message;
  } else if (expected.rate < 1) {
    refusal = text::kUnsupported;
  } else {
    outputFrames = ExpectedOutputFrames(expected.frames, expected.rate);
    if (outputFrames * expected.channels > INT32_MAX) refusal = text::kOutOfMemory;
  }
  if (!refusal.empty()) {
    Check(run.ending == (expected.loaded ? RunEnding::kRefused : RunEnding::kLoadFailed),
          "ending of a refused input");
    Check(boxes.size() == 1 && BoxText(boxes[0]) == refusal, "refusal message", refusal);
    Check(fs.log.size() == 1 && fs.log[0] == std::string("open ") + kInput,
          "a refused input touched a file");
    Check(fs.files == before, "files changed by a refused input");
    return;
  }
  Check(run.OutputFrames == outputFrames, "OutputFrames", std::to_string(run.OutputFrames));
  Check(run.ending != RunEnding::kAborted || (requested && script.abortAnswer == box::kIdYes),
        "aborted without a Yes");
  Check(!requested || abortQuestions >= 1, "an abort request went unasked");
  if (requested && script.abortAnswer == box::kIdYes) {
    Check(run.ending == RunEnding::kAborted, "Yes to the abort question did not abort");
  }

  // Files: a finished run leaves one complete AU file under the last name it
  // opened; no other file is new, and no file changes without agreement.
  std::string written;
  if (run.ending == RunEnding::kFinished) {
    for (const std::string& entry : fs.log) {
      if (entry.rfind("create-always ", 0) == 0) written = entry.substr(14);
    }
    Check(fs.files.count(written) == 1, "the finished run's file is missing", written);
    CheckAuFile(fs.files.at(written), outputFrames, expected.channels);
  } else {
    Check(run.ending == RunEnding::kAborted || run.ending == RunEnding::kCancelled,
          "unexpected ending");
  }
  for (const auto& [name, content] : fs.files) {
    const auto old = before.find(name);
    if (old == before.end()) {
      Check(name == written, "a file was left behind", name);
    } else if (old->second != content) {
      Check(agreed.count(name) == 1, "a file changed without the user's agreement", name);
    }
  }
  for (const auto& [name, content] : before) {
    Check(fs.files.count(name) == 1, "a file that existed before was removed", name);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string wav(reinterpret_cast<const char*>(data), size);
  const Script script = Script::From(data, size);
  const Reference expected = ReadReference(data, size, script.mono);
  CheckLoad(wav, script, expected);
  CheckRun(wav, script, expected);
  return 0;
}
