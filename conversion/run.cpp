#include "conversion/run.h"

#include <cstring>
#include <optional>

#include "conversion/channel_pass.h"
#include "conversion/resampler.h"
#include "conversion/saving.h"
#include "conversion/texts.h"
#include "conversion/wave_reader.h"

namespace tobrino {

namespace {

constexpr std::uint32_t kBlack = 0x00000000;
constexpr std::uint32_t kBlue = 0x00FF0000;  // red 0, green 0, blue 255
constexpr int kSolidPen = 0;

bool IsAsciiLetterCaseFree(char a, char b) {
  auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
  return lower(a) == lower(b);
}

}  // namespace

std::size_t ShiftJisCharWidth(const unsigned char* text, std::size_t available) {
  const unsigned char c = text[0];
  const bool lead = (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
  return (lead && available >= 2 && text[1] != 0) ? 2 : 1;
}

std::size_t Utf8CharWidth(const unsigned char* text, std::size_t available) {
  std::size_t width = 1;
  if ((text[0] & 0xE0) == 0xC0) width = 2;
  if ((text[0] & 0xF0) == 0xE0) width = 3;
  if ((text[0] & 0xF8) == 0xF0) width = 4;
  for (std::size_t i = 1; i < width; ++i) {
    if (i >= available || (text[i] & 0xC0) != 0x80) return 1;
  }
  return width;
}

std::string OutputPathFor(const std::string& wavPath) {
  std::string out = wavPath;
  static constexpr char kWav[] = ".wav";
  const std::size_t length = out.size();
  if (length >= 4) {
    bool equal = true;
    for (std::size_t i = 0; i < 4; ++i) {
      equal = equal && IsAsciiLetterCaseFree(out[length - 4 + i], kWav[i]);
    }
    if (equal) out.resize(length - 4);
  }
  out += ".au";
  return out;
}

int DrawProgressBar(BarCanvas& canvas, SurfaceRef surface, int left, int top, int right,
                    int bottom) {
  const DrawObjectRef pen = canvas.CreatePen(kSolidPen, 1, kBlack);
  const DrawObjectRef oldPen = canvas.SelectObject(surface, pen);
  const DrawObjectRef brush = canvas.CreateSolidBrush(kBlue);
  const DrawObjectRef oldBrush = canvas.SelectObject(surface, brush);
  canvas.Rectangle(surface, left, top, right, bottom);
  canvas.SelectObject(surface, oldPen);
  canvas.SelectObject(surface, oldBrush);
  canvas.DeleteObject(pen);
  canvas.DeleteObject(brush);
  return 0;
}

namespace {

// Frees what the file being converted holds, and closes it.
void ReleaseFileBuffers(Run& run) {
  run.input.reset();
  run.SampleBuffer.reset();
  run.OutputBuffer.reset();
}

// One file's conversion, up to the point where the run's ending takes over.
struct FileRun {
  RunEnding ending = RunEnding::kNone;
  Refusal refusal = Refusal::kNone;
  std::string written;
  // The progress frame's surface, while the file still holds it.
  bool holdsSurface = false;
  SurfaceRef surface = 0;
};

FileRun Refused(RunEnding ending, Refusal why) {
  FileRun f;
  f.ending = ending;
  f.refusal = why;
  return f;
}

// Loads, converts and saves one file. A finished file has drawn its full bar,
// paused and released its surface; a file stopped by the user still holds it.
FileRun ConvertFile(Run& run, const char* wavPath) {
  const Refusal loaded = LoadWave(run, wavPath);
  if (loaded != Refusal::kNone) return Refused(RunEnding::kLoadFailed, loaded);
  const std::int64_t n = run.InputFrames;
  const std::int32_t ch = run.waveFormat.channels;
  const std::int32_t rate = run.waveFormat.sampleRate;

  // Limits, all enforced before anything is allocated for the output.
  if (rate < 1) return Refused(RunEnding::kRefused, Refusal::kUnsupported);
  if (n > kMaxInputFrames) return Refused(RunEnding::kRefused, Refusal::kOutOfMemory);
  const std::int64_t outputFrames = OutputFrameCount(n, rate);
  if (outputFrames * ch > INT32_MAX) return Refused(RunEnding::kRefused, Refusal::kOutOfMemory);
  const std::string outputPath = run.outputPath.empty() ? OutputPathFor(wavPath) : run.outputPath;
  if (outputPath.size() > kMaxOutputPath) {
    return Refused(RunEnding::kRefused, Refusal::kNameTooLong);
  }
  run.OutputFrames = static_cast<std::int32_t>(outputFrames);
  std::optional<LowPass> lowPass;
  if (run.settings.StandardMuLaw > 0) lowPass.emplace(rate);
  const LowPass* filter = lowPass ? &*lowPass : nullptr;
  if (!run.OutputBuffer.Allocate(static_cast<std::size_t>(outputFrames * ch)) ||
      !run.SampleBuffer.Allocate(WindowValues(run.layout, rate, filter)) ||
      (lowPass && !lowPass->Prepare())) {
    return Refused(RunEnding::kRefused, Refusal::kOutOfMemory);
  }
  std::memcpy(run.auHeader.magic, ".snd", 4);
  run.auHeader.headerSize = 24;
  run.auHeader.dataSize = static_cast<std::uint32_t>(outputFrames * ch);
  run.auHeader.encoding = 1;
  run.auHeader.sampleRate = 8000;
  run.auHeader.channels = static_cast<std::uint32_t>(ch);

  BarCanvas& canvas = run.platform.canvas;
  FileRun file;
  file.surface = canvas.GetSurface(run.progressFrame);
  file.holdsSurface = true;
  const FrameRect frame = canvas.GetClientRect(run.progressFrame);
  auto drawBar = [&](std::int32_t width) {
    run.ProgressWidth.store(width, std::memory_order_relaxed);
    DrawProgressBar(canvas, file.surface, frame.left, frame.top, width, frame.bottom);
  };
  drawBar(frame.right / 5);

  const FrameReader reader(*run.input, run.dataOffset, run.layout);
  ChannelPass pass;
  pass.reader = &reader;
  pass.rate = rate;
  pass.sixteenBit = run.waveFormat.bitsPerSample == 16;
  pass.output = run.OutputBuffer.data();
  pass.outputChannels = ch;
  pass.outputFrames = run.OutputFrames;
  pass.lowPass = filter;
  for (std::int32_t i = 0; i < ch; ++i) {
    pass.channel = i;
    const bool done = ConvertChannelPass(
        pass, run.platform.threads, run.SampleBuffer.data(), [&](std::int64_t k) {
          if (run.RunFlag.load(std::memory_order_relaxed) == 0) {
            const int answer = run.platform.dialogs.ShowMessage(
                run.progressWindow, text::kAbortQuestion, text::kCaption, box::kYesNo);
            if (answer == box::kIdYes) return false;
            run.RunFlag.store(1, std::memory_order_relaxed);
          }
          if (k % kMilestoneFrames == 0) drawBar(MilestoneWidth(frame.right, n, i, k, ch));
          return true;
        });
    if (!done) {
      file.ending = RunEnding::kAborted;
      return file;
    }
  }
  run.input.reset();  // every frame has been read: the file is closed
  drawBar(static_cast<std::int32_t>((std::int64_t{frame.right} * 4) / 5));

  const SaveOutcome saved = SaveAu(run, outputPath.c_str());
  if (saved.result == SaveResult::kCancelled) {
    file.ending = RunEnding::kCancelled;
    return file;
  }
  drawBar(frame.right);
  run.platform.window.Pause(100);
  canvas.ReleaseSurface(run.progressFrame, file.surface);
  file.holdsSurface = false;
  file.ending = RunEnding::kFinished;
  file.written = saved.name;
  return file;
}

}  // namespace

void FinishRun(Run& run) {
  ReleaseFileBuffers(run);
  if (run.progressWindow != 0) run.platform.window.EndProgram(run.progressWindow);
}

void ConvertFiles(Run& run, const std::vector<std::string>& wavPaths) {
  run.RunFlag.store(1, std::memory_order_relaxed);
  const int count = static_cast<int>(wavPaths.size());
  bool anyWritten = false;
  FileRun last;
  for (int i = 0; i < count; ++i) {
    const char* path = wavPaths[static_cast<std::size_t>(i)].c_str();
    if (count > 1) run.platform.window.ShowPosition(run.progressWindow, i + 1, count, path);
    last = ConvertFile(run, path);
    run.results.push_back(FileResult{path, last.ending, last.refusal, last.written});
    if (last.refusal != Refusal::kNone) {
      ReleaseFileBuffers(run);  // nothing of a refused file is kept while its message shows
      run.platform.dialogs.ShowMessage(
          run.progressWindow, RefusalText(last.refusal, path, run.platform.charWidth).c_str(),
          text::kCaption, box::kIconExclamation);
    }
    if (last.ending == RunEnding::kAborted) break;  // the files after it are not started
    anyWritten = anyWritten || last.ending == RunEnding::kFinished;
    if (i + 1 < count) {
      ReleaseFileBuffers(run);
      if (last.holdsSurface) run.platform.canvas.ReleaseSurface(run.progressFrame, last.surface);
    }
  }

  // A stopped file is told to end the program before it lets go of the
  // frame's surface; once a file is written the window hides first.
  const bool finished = anyWritten && last.ending != RunEnding::kAborted;
  run.ending = count == 1 ? last.ending : finished ? RunEnding::kFinished : last.ending;
  if (finished) {
    if (last.holdsSurface) run.platform.canvas.ReleaseSurface(run.progressFrame, last.surface);
    last.holdsSurface = false;
    ReleaseFileBuffers(run);
    run.platform.window.Hide(run.progressWindow);
    if (run.settings.Message > 0) {
      run.platform.dialogs.ShowMessage(run.progressWindow, text::kFinished, text::kCaption,
                                       box::kOk);
    }
  }
  FinishRun(run);
  if (last.holdsSurface) run.platform.canvas.ReleaseSurface(run.progressFrame, last.surface);
}

void ConversionRun(Run& run, const char* wavPath) {
  ConvertFiles(run, {std::string(wavPath)});
}

}  // namespace tobrino
