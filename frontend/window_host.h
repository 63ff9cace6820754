// The Windows program's rendering of the run's intents: each becomes a fixed
// sequence of the window system's calls, with their exact texts, styles,
// owners and order, the bar's rectangles and the pause. It is portable code
// over the calls of frontend/window_calls.h, so that natively a recording
// fake checks every call; platform/win32/ forwards them to Win32.
#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>

#include "conversion/host.h"
#include "frontend/user_texts.h"
#include "frontend/window_calls.h"

namespace tobrino {

// The window system's calls that the rendering makes.
struct WindowCalls {
  UserDialogs& dialogs;
  BarCanvas& canvas;
  ProgressWindowOps& window;
};

class WindowsHost final : public RunHost {
 public:
  // `announceEnd`: the finish message is shown (Message in au.ini).
  // `texts`: the user's language, and the encoding of the paths and texts
  // that the calls carry.
  WindowsHost(const WindowCalls& calls, bool announceEnd, UserTexts texts);

  // The progress window and its frame, recorded while the window is
  // created, before the run starts; only read afterwards.
  void SetWindows(WindowRef progressWindow, WindowRef progressFrame);
  WindowRef progressWindow() const { return progressWindow_; }
  WindowRef progressFrame() const { return progressFrame_; }

  // Shared with the progress window's thread. stopRequested is true once an
  // abort request has been made (the window sets it for each request), until
  // the user answers to go on or the next run starts. ProgressWidth is the
  // bar's right edge in the frame's client coordinates, which the window's
  // repaint draws up to.
  std::atomic<bool> stopRequested{false};
  std::atomic<std::int32_t> ProgressWidth{0};

  void RunStarting(int count) override;
  void FileStarting(int index, int count, const std::string& wavPath) override;
  void FileRefused(const std::string& wavPath, Refusal why, const std::string& reason) override;
  void Progress(int percent) override;
  bool StopRequested() override;
  bool ConfirmStop() override;
  ExistingFile AskAboutExisting(const std::string& auPath) override;
  std::optional<std::string> ChooseOtherName(const std::string& auPath) override;
  void SaveFailed(const std::string& auPath, const SaveFailure& why) override;
  void FileWritten(const std::string& auPath, bool otherLinksKept) override;
  void RunFinished(const RunOutcome& outcome) override;

  // The program's exit code once the run has finished (RunExitCode).
  int exitCode() const { return exitCode_.load(std::memory_order_acquire); }

 private:
  int Box(const std::string& text, std::uint32_t style);
  // `text` with the path of the file it concerns on a line before it, when
  // there are several files and the text does not begin with that path.
  std::string AboutTheFile(const std::string& text) const;
  void DrawBar(std::int32_t width);
  // Takes the frame's surface and extent for the file, unless it holds them.
  void TakeSurface();
  // Lets go of the frame's surface, when a file holds it.
  void ReleaseSurface();
  // The one way the program ends: the progress window is told to end it.
  void FinishRun();

  WindowCalls calls_;
  bool announceEnd_;
  UserTexts texts_;
  // The Save As dialog's texts, which its requests point to. Its title only
  // in Japanese: elsewhere the dialog's own speaks the system's language.
  std::string saveAsFilter_;
  std::optional<std::string> saveAsTitle_;
  WindowRef progressWindow_ = 0;
  WindowRef progressFrame_ = 0;
  // The frame's surface and extent, taken at a file's first bar and held
  // until the file has ended.
  bool holdsSurface_ = false;
  SurfaceRef surface_ = 0;
  FrameRect frame_{};
  // The frame shows a bar that an earlier file drew.
  bool barShown_ = false;
  std::atomic<int> exitCode_{1};
  int count_ = 0;
  std::string fileOfSeveral_;  // the file being converted, when there are several
};

// The progress window's Stop button, whose command asks to stop.
inline constexpr int kStopButtonId = 10000;

// Whether the progress window's command `id` asks to stop: the Stop button,
// Escape, and Enter while the Stop button has the focus.
bool AsksToStop(int id, bool stopButtonFocused);

// The bar's right edge at `percent` of a frame `right` wide.
inline std::int32_t BarWidth(std::int32_t right, int percent) {
  return static_cast<std::int32_t>((std::int64_t{right} * percent) / 100);
}

// Draws the bar: a blue rectangle with a black outline. Returns 0.
int DrawProgressBar(BarCanvas& canvas, SurfaceRef surface, int left, int top, int right,
                    int bottom);

}  // namespace tobrino
