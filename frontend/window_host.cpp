#include "frontend/window_host.h"

#include <cstring>
#include <string>

#include "frontend/exit_code.h"
#include "frontend/refusal_text.h"
#include "frontend/run_texts.h"

namespace tobrino {

namespace {

constexpr std::uint32_t kBlack = 0x00000000;
constexpr std::uint32_t kBlue = 0x00FF0000;  // red 0, green 0, blue 255
constexpr int kSolidPen = 0;

// The output name buffer, also the file-name buffer of the Save As dialog.
constexpr std::size_t kNameCapacity = 1024;

}  // namespace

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

bool AsksToStop(int id, bool stopButtonFocused) {
  return id == kStopButtonId || id == dialog_key::kEscape ||
         (id == dialog_key::kEnter && stopButtonFocused);
}

WindowsHost::WindowsHost(const WindowCalls& calls, bool announceEnd, UserTexts texts)
    : calls_(calls), announceEnd_(announceEnd), texts_(texts) {
  if (texts.language() == Language::kJapanese) saveAsTitle_ = texts(text::kSaveAsTitle);
  // Pairs of texts, each ended by its NUL, the list by a further one.
  for (const char* piece = text::kSaveAsFilter.In(texts.language()); *piece != '\0';
       piece += std::strlen(piece) + 1) {
    saveAsFilter_ += texts.Encode(piece);
    saveAsFilter_ += '\0';
  }
}

void WindowsHost::SetWindows(WindowRef progressWindow, WindowRef progressFrame) {
  progressWindow_ = progressWindow;
  progressFrame_ = progressFrame;
}

int WindowsHost::Box(const std::string& text, std::uint32_t style) {
  return calls_.dialogs.ShowMessage(progressWindow_, text.c_str(), text::kCaption, style);
}

std::string WindowsHost::AboutTheFile(const std::string& text) const {
  if (fileOfSeveral_.empty()) return text;
  // The first line is the path itself, or the start of it where the message
  // had to shorten it.
  const std::size_t lineEnd = text.find('\n');
  if (lineEnd != std::string::npos && lineEnd > 0 &&
      fileOfSeveral_.compare(0, lineEnd, text, 0, lineEnd) == 0) {
    return text;
  }
  return fileOfSeveral_ + "\n" + text;
}

void WindowsHost::DrawBar(std::int32_t width) {
  ProgressWidth.store(width, std::memory_order_relaxed);
  DrawProgressBar(calls_.canvas, surface_, frame_.left, frame_.top, width, frame_.bottom);
  barShown_ = true;
}

void WindowsHost::TakeSurface() {
  if (holdsSurface_) return;
  // One surface serves every bar of the file.
  surface_ = calls_.canvas.GetSurface(progressFrame_);
  frame_ = calls_.canvas.GetClientRect(progressFrame_);
  holdsSurface_ = true;
}

void WindowsHost::ReleaseSurface() {
  if (!holdsSurface_) return;
  holdsSurface_ = false;
  calls_.canvas.ReleaseSurface(progressFrame_, surface_);
}

void WindowsHost::FinishRun() {
  if (progressWindow_ != 0) calls_.window.EndProgram(progressWindow_);
}

namespace {

// A message and, on a line of its own, the system's reason where it gives one.
std::string WithReason(std::string text, const std::string& reason) {
  if (!reason.empty()) text += "\n" + reason;
  return text;
}

// `text` with each `field` replaced by `value`.
std::string Filled(std::string text, const std::string& field, std::size_t value) {
  const std::string digits = std::to_string(value);
  for (std::size_t at = text.find(field); at != std::string::npos;
       at = text.find(field, at + digits.size())) {
    text.replace(at, field.size(), digits);
  }
  return text;
}

// The finish message: how many of the run's `count` files were not written,
// when any was not (nor kept at the user's request).
std::string FinishText(const RunOutcome& outcome, std::size_t count, const UserTexts& texts) {
  const std::size_t done = outcome.Done();
  std::string text = texts(text::kFinished);
  if (done < count) {
    const std::size_t failed = count - done;
    const Text& line = failed == 1 ? text::kFileNotWritten : text::kFilesNotWritten;
    text += Filled(Filled(texts(line), "{failed}", failed), "{count}", count);
  }
  // A file that ended before its data did was converted as far as it went:
  // the user is told of it here, where the terminal tells it after the file.
  for (const FileResult& f : outcome.files) {
    if (f.ending != RunEnding::kFinished || f.missingBytes == 0) continue;
    text += "\n" + f.path + ": " + CutShortText(f.missingBytes, texts);
  }
  return text;
}

}  // namespace

void WindowsHost::RunStarting(int count) {
  count_ = count;
  stopRequested.store(false, std::memory_order_relaxed);
}

void WindowsHost::FileStarting(int index, int count, const std::string& wavPath) {
  ReleaseSurface();  // the file before, when it was stopped short of its end
  if (count > 1) {
    fileOfSeveral_ = wavPath;
    calls_.window.ShowPosition(progressWindow_, index, count, wavPath.c_str());
  }
  if (barShown_) {
    // The bar drawn for a file before is taken away, inside the frame's own
    // edges: each file's bar starts empty, and the window's repaint draws
    // none until this file's first.
    TakeSurface();
    ProgressWidth.store(0, std::memory_order_relaxed);
    calls_.canvas.Erase(surface_, frame_.left + 1, frame_.top + 1, frame_.right - 1,
                        frame_.bottom - 1);
    barShown_ = false;
  }
}

void WindowsHost::FileRefused(const std::string& wavPath, Refusal why, const std::string& reason) {
  Box(AboutTheFile(WithReason(RefusalText(why, wavPath.c_str(), texts_), reason)),
      box::kIconExclamation);
}

void WindowsHost::Progress(int percent) {
  TakeSurface();
  DrawBar(BarWidth(frame_.right, percent));
}

bool WindowsHost::StopRequested() {
  return stopRequested.load(std::memory_order_relaxed);
}

bool WindowsHost::ConfirmStop() {
  if (Box(AboutTheFile(texts_(text::kAbortQuestion)), box::kYesNo) == box::kIdYes) return true;
  stopRequested.store(false, std::memory_order_relaxed);
  return false;
}

ExistingFile WindowsHost::AskAboutExisting(const std::string& auPath) {
  const int answer =
      Box(auPath + texts_(text::kExistsSuffix), box::kYesNoCancel | box::kIconExclamation);
  if (answer == box::kIdYes) return ExistingFile::kReplace;
  if (answer == box::kIdNo) return ExistingFile::kChooseOther;
  return ExistingFile::kKeep;  // Cancel, or the box closed another way
}

std::optional<std::string> WindowsHost::ChooseOtherName(const std::string& auPath) {
  char name[kNameCapacity] = {};
  std::strncpy(name, auPath.c_str(), kNameCapacity - 1);
  SaveAsRequest request;
  request.owner = progressWindow_;
  request.filter = saveAsFilter_.c_str();
  request.filterIndex = 1;
  request.file = name;
  request.fileCapacity = kNameCapacity;
  request.title = saveAsTitle_ ? saveAsTitle_->c_str() : nullptr;
  // The process's current folder stays where the names on the command line
  // were taken from.
  request.flags = kSaveAsOverwritePrompt | kSaveAsHideReadOnly | kSaveAsNoChangeDir;
  request.defaultExtension = text::kAuExtension;
  if (!calls_.dialogs.ChooseSaveName(request)) return std::nullopt;
  return std::string(name);
}

void WindowsHost::SaveFailed(const std::string& auPath, const SaveFailure& why) {
  const Text& suffix =
      why.kind == SaveFailure::Kind::kIsInput ? text::kNameIsInputSuffix : text::kAccessSuffix;
  Box(WithReason(auPath + texts_(suffix), why.reason), box::kIconExclamation);
}

void WindowsHost::FileWritten(const std::string&, bool) {
  DrawBar(frame_.right);
  calls_.window.Pause(100);
  ReleaseSurface();
}

void WindowsHost::RunFinished(const RunOutcome& outcome) {
  // A stopped file is told to end the program before it lets go of the
  // frame's surface; once a file is written the window hides first.
  if (outcome.AnyWritten() && !outcome.Aborted()) {
    ReleaseSurface();
    calls_.window.Hide(progressWindow_);
    if (announceEnd_) Box(FinishText(outcome, static_cast<std::size_t>(count_), texts_), box::kOk);
  }
  exitCode_.store(RunExitCode(outcome, static_cast<std::size_t>(count_)),
                  std::memory_order_release);
  FinishRun();
  ReleaseSurface();
}

}  // namespace tobrino
