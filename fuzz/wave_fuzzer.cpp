// Fuzzing target: LoadWave and the whole run behind it (load, convert, write
// to a memory file system), with scripted answers to every question.
//
// The input is the WAV file itself. Its last two bytes also choose the
// settings, the answers, the Save As names and a fault of the file system
// (see Script), so that one input decides one whole run; a file shorter than
// two bytes runs with everything off. When the lowest bit of the byte before
// them is set, the same run is made once more with StandardMuLaw on, and
// where its output is small its bytes are held to the plain rule of the
// standard output.
//
// Beyond the sanitizers' own checks, every run is held to what the program
// promises: LoadWave agrees with a plain reading of the bytes (ReadPlainWave),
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

#include "conversion/low_pass.h"
#include "conversion/run.h"
#include "conversion/wave_reader.h"
#include "tests/support/byte_fields.h"
#include "tests/support/expected_texts.h"
#include "tests/support/fake_platform.h"
#include "tests/support/loaded_values.h"
#include "tests/support/plain_reference.h"

namespace {

using namespace tobrino;
using tobrino::testing::BigEndian32;
using tobrino::testing::FakePlatform;
using tobrino::testing::WindowsRun;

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
  bool standard = false;  // a second run, with StandardMuLaw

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
    s.standard = size >= 3 && (data[size - 3] & 1) != 0;
    return s;
  }
};

using Reference = tobrino::testing::PlainWave;

// The text the run shows for a refusal of the plain reading.
std::string RefusalMessage(Refusal why) {
  switch (why) {
    case Refusal::kCannotRead:
      return tobrino::expected::kCannotRead;
    case Refusal::kNotWave:
      return tobrino::expected::kNotWave;
    case Refusal::kUnsupported:
      return tobrino::expected::kUnsupported;
    default:
      Fail("a refusal the plain reading never gives");
  }
}

std::vector<std::string> Boxes(const FakePlatform& p) {
  return tobrino::testing::CallsStartingWith(p.calls, "box ");
}

std::string BoxText(const std::string& call) {
  const std::size_t at = call.find(" text=");
  return at == std::string::npos ? std::string() : call.substr(at + 6);
}

// LoadWave alone, against the plain reading.
void CheckLoad(const std::string& wav, const Script& script, const Reference& expected) {
  FakePlatform platform;
  platform.files.files[kInput] = wav;
  const WaveInput wave = LoadWave(platform.files, kInput, script.mono);
  Check(wave.refusal == expected.refusal, "LoadWave's result differs from the plain reading");
  Check(platform.calls.empty(), "LoadWave showed something");
  if (wave.refusal != Refusal::kNone) {
    Check(!wave.file && platform.files.openSources == 0, "the file left open after a refusal");
    return;
  }
  Check(wave.layout.frames == expected.frames, "InputFrames",
        std::to_string(wave.layout.frames) + " instead of " + std::to_string(expected.frames));
  Check(wave.format.channels == expected.channels, "kept channel count");
  Check(wave.format.sampleRate == expected.rate, "sample rate");
  Check(wave.format.bitsPerSample == expected.bits, "bits per sample");
  Check(tobrino::testing::LoadedValues(wave) == expected.values,
        "the samples read differ from the file's samples");
}

// 1 - trunc((n / rate) * -8000.0), as the run must compute it.
std::int64_t ExpectedOutputFrames(std::int64_t n, std::int32_t rate) {
  const double p = (static_cast<double>(n) / rate) * -8000.0;
  return 1 - static_cast<std::int64_t>(p);
}

void CheckAuFile(const std::string& au, std::int64_t frames, std::int32_t channels) {
  const std::uint64_t dataSize = static_cast<std::uint64_t>(frames) * channels;
  Check(au.size() == 24 + dataSize, "AU file size",
        std::to_string(au.size()) + " instead of " + std::to_string(24 + dataSize));
  Check(au.compare(0, 4, ".snd") == 0 && BigEndian32(au, 4) == 24 &&
            BigEndian32(au, 8) == dataSize && BigEndian32(au, 12) == 1 &&
            BigEndian32(au, 16) == 8000 &&
            BigEndian32(au, 20) == static_cast<std::uint32_t>(channels),
        "AU header");
}

// The standard output's bytes, when there are few enough to work out the
// plain way.
void CheckStandardBytes(const std::string& au, const Reference& expected) {
  LowPass lowPass(expected.rate);
  lowPass.Prepare();
  const std::int64_t outputs = (static_cast<std::int64_t>(au.size()) - 24);
  const std::int64_t work = outputs * lowPass.taps() * (lowPass.halvings() ? 16 : 1);
  if (work > (std::int64_t{1} << 22)) return;
  const std::vector<std::uint8_t> plain = tobrino::testing::PlainStandardOutput(
      expected.values, expected.frames, expected.channels, expected.rate, expected.bits == 16,
      lowPass, expected.muLaw.empty() ? nullptr : expected.muLaw.data());
  Check(au.compare(24, std::string::npos, reinterpret_cast<const char*>(plain.data()),
                   plain.size()) == 0,
        "the standard output differs from the plain rule");
}

// The whole run, with the answers and the fault the script chooses.
void CheckRun(const std::string& wav, const Script& script, const Reference& expected,
              bool standard) {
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

  RunSettings settings{script.warnOverWrite, script.message, script.mono};
  settings.StandardMuLaw = standard;
  WindowsRun run(platform, settings);
  bool requested = false;
  int abortQuestions = 0;
  platform.afterCall = [&](const std::string& call) {
    if (call.rfind("bar ", 0) == 0 && script.abortRequest && !requested) {
      requested = true;
      run.stopRequested.store(true, std::memory_order_relaxed);
    }
    const std::string text = BoxText(call);
    if (text == tobrino::expected::kAbortQuestion) {
      ++abortQuestions;
      platform.answers.push_back(script.abortAnswer);
    } else if (call.rfind("box ", 0) == 0 &&
               text.size() >= sizeof tobrino::expected::kExistsSuffix - 1 &&
               text.compare(text.size() - (sizeof tobrino::expected::kExistsSuffix - 1),
                            std::string::npos, tobrino::expected::kExistsSuffix) == 0) {
      platform.answers.push_back(script.overwriteAnswer);
      if (script.overwriteAnswer == box::kIdYes) agreed.insert(text.substr(0, text.find('\n')));
    } else if (call.rfind("saveas ", 0) == 0 && !platform.saveNames.empty() &&
               platform.saveNames.front()) {
      agreed.insert(*platform.saveNames.front());
    }
  };
  run.ConversionRun(kInput);

  Check(platform.endCount == 1, "FinishRun calls", std::to_string(platform.endCount));
  Check(platform.files.openSources == 0, "the input left open after the run");
  const auto& calls = platform.calls;
  std::size_t endAt = 0;
  while (endAt < calls.size() && calls[endAt].rfind("end ", 0) != 0) ++endAt;
  for (std::size_t i = endAt + 1; i < calls.size(); ++i) {
    Check(calls[i].rfind("release ", 0) == 0, "call after FinishRun", calls[i]);
  }
  const auto boxes = Boxes(platform);
  // A file that ended before its data did is named in the finish message.
  std::string finished = tobrino::expected::kFinished;
  if (!run.results.empty() && run.results[0].missingBytes > 0) {
    finished += std::string("\n") + kInput + ": " + tobrino::expected::kCutShortBefore +
                std::to_string(run.results[0].missingBytes) + tobrino::expected::kCutShortAfter;
  }
  const bool finishShown =
      !boxes.empty() && boxes.back() == tobrino::testing::Box(box::kOk, finished);
  Check(finishShown == (run.ending == RunEnding::kFinished && script.message),
        "finish message shown on the wrong ending");
  Check(abortQuestions <= 1 || script.abortAnswer == box::kIdNo, "asked again after Yes");

  // Refusals, by the plain reading and the run's limits.
  std::string refusal;
  std::int64_t outputFrames = 0;
  const bool loaded = expected.refusal == Refusal::kNone;
  if (!loaded) {
    refusal = RefusalMessage(expected.refusal);
  } else if (expected.rate < 1 || (standard && expected.rate > kMaxStandardRate)) {
    refusal = tobrino::expected::kUnsupported;
  } else {
    outputFrames = standard
                       ? tobrino::testing::PlainStandardOutputFrames(expected.frames, expected.rate)
                       : ExpectedOutputFrames(expected.frames, expected.rate);
    if (outputFrames * expected.channels > INT32_MAX) refusal = tobrino::expected::kOutOfMemory;
  }
  if (!refusal.empty()) {
    Check(run.ending == (loaded ? RunEnding::kRefused : RunEnding::kLoadFailed),
          "ending of a refused input");
    Check(boxes.size() == 1 && BoxText(boxes[0]) == refusal, "refusal message", refusal);
    Check(fs.log.size() == 1 && fs.log[0] == std::string("open ") + kInput,
          "a refused input touched a file");
    Check(fs.files == before, "files changed by a refused input");
    return;
  }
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
      if (entry.rfind("committed ", 0) == 0) written = entry.substr(10);
    }
    Check(fs.files.count(written) == 1, "the finished run's file is missing", written);
    CheckAuFile(fs.files.at(written), outputFrames, expected.channels);
    if (standard) CheckStandardBytes(fs.files.at(written), expected);
  } else if (run.ending == RunEnding::kKept) {
    // Only the user's answer to keep the existing file keeps it.
    Check(script.warnOverWrite && script.outputExists && script.overwriteAnswer != box::kIdYes &&
              script.overwriteAnswer != box::kIdNo,
          "a file kept that the user did not ask to keep");
  } else {
    Check(run.ending == RunEnding::kAborted || run.ending == RunEnding::kCancelled,
          "unexpected ending");
  }
  // Nothing of the file being written is left pending.
  Check(fs.pending == 0, "a pending file left after the run");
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

// The input as a stream (a pipe) ends as the same input as a file ends: the
// same refusal, or the same AU file, its header set right at the end. Two
// more runs of the input: only where they are quick, so that the fuzzer
// goes on finding new inputs.
void CheckStream(const std::string& wav, const Script& script, const Reference& expected,
                 bool standard) {
  if (expected.refusal == Refusal::kNone && expected.rate >= 1) {
    const std::int64_t outputs =
        ExpectedOutputFrames(expected.frames, expected.rate) * expected.channels;
    const std::int64_t taps = standard ? LowPass(expected.rate).taps() : 1;
    if (outputs > (std::int64_t{1} << 20) || outputs * taps > (std::int64_t{1} << 24)) return;
  }
  auto run = [&](bool stream) {
    FakePlatform platform;
    platform.files.files[kInput] = wav;
    if (stream) platform.files.streams.insert(kInput);
    RunSettings settings{false, false, script.mono};
    settings.StandardMuLaw = standard;
    WindowsRun r(platform, settings);
    r.ConversionRun(kInput);
    Check(platform.files.openSources == 0, "the input left open after the run");
    Check(platform.files.pending == 0, "a pending file left after the run");
    const auto boxes = Boxes(platform);
    const auto au = platform.files.files.find(kOutput);
    return std::make_pair(boxes.empty() ? std::string() : BoxText(boxes.back()),
                          au == platform.files.files.end() ? std::string("none") : au->second);
  };
  const auto file = run(false);
  const auto stream = run(true);
  Check(stream.first == file.first, "the stream's message differs from the file's", stream.first);
  Check(stream.second == file.second, "the stream's AU file differs from the file's");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string wav(reinterpret_cast<const char*>(data), size);
  const Script script = Script::From(data, size);
  const Reference expected = tobrino::testing::ReadPlainWave(data, size, script.mono);
  CheckLoad(wav, script, expected);
  CheckRun(wav, script, expected, false);
  // Read once, in order, as from a pipe, where the script asks for a run
  // that ends by itself.
  if (!script.abortRequest) CheckStream(wav, script, expected, script.standard);
  if (script.standard) {
    // The standard output reads 8-bit samples as 16-bit values before the mix.
    CheckRun(wav, script, tobrino::testing::ReadPlainWave(data, size, script.mono, true), true);
  }
  return 0;
}
