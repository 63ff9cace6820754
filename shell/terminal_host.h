// The conversion run's platform on a text terminal: message boxes become lines
// on the error stream, questions and the Save As dialog are answered on the
// terminal, and the progress bar is a line of text.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "conversion/platform.h"
#include "shell/terminal.h"

namespace tobrino {

inline constexpr char kTerminalPrefix[] = "Tobrino: ";
// The progress frame's client rectangle, as the window has it.
inline constexpr FrameRect kTerminalFrame{0, 0, 289, 25};

// How existing AU files are treated, for one run.
enum class Replacing {
  kAsk,     // as the settings say: asked when WarnOverWrite is on
  kAlways,  // replaced without asking (the run has WarnOverWrite off)
  kNever,   // never replaced: the question is answered Cancel, with a message
};

struct TerminalHostOptions {
  Replacing replacing = Replacing::kAsk;
  bool quiet = false;  // no progress line
};

class TerminalHost final : public UserDialogs, public BarCanvas, public ProgressWindowOps {
 public:
  TerminalHost(Terminal& terminal, std::function<bool(const char*)> fileExists,
               TerminalHostOptions options = {});

  RunPlatform Platform(FileSystem& files, Threads& threads);

  // UserDialogs
  int ShowMessage(WindowRef owner, const char* text, const char* caption,
                  std::uint32_t style) override;
  bool ChooseSaveName(const SaveAsRequest& request) override;

  // BarCanvas: only the rectangle's right edge matters on a terminal.
  SurfaceRef GetSurface(WindowRef) override { return 1; }
  void ReleaseSurface(WindowRef, SurfaceRef) override {}
  FrameRect GetClientRect(WindowRef) override { return kTerminalFrame; }
  DrawObjectRef CreatePen(int, int, std::uint32_t) override { return 1; }
  DrawObjectRef CreateSolidBrush(std::uint32_t) override { return 2; }
  DrawObjectRef SelectObject(SurfaceRef, DrawObjectRef) override { return 0; }
  void Rectangle(SurfaceRef surface, int left, int top, int right, int bottom) override;
  void DeleteObject(DrawObjectRef) override {}

  // ProgressWindowOps
  void Pause(std::uint32_t milliseconds) override;
  void Hide(WindowRef window) override;
  void EndProgram(WindowRef window) override;
  // Messages about one file of several name it.
  void ShowPosition(WindowRef window, int index, int count, const char* path) override;

  bool ended() const { return ended_; }
  // Files left unwritten because a question about them found no terminal to
  // be answered on.
  int unanswered() const { return unanswered_; }

 private:
  // Asks until one of `choices` (lower-case letters) is typed; 0 for end of
  // input or an interrupt.
  char Ask(std::string_view question, std::string_view choices);
  void EndProgressLine();
  // A question about the file being converted could not be asked.
  void NoteUnanswered();
  // "Tobrino: ", and the file's path when there are several files and `text`
  // does not already begin with it.
  std::string Prefix(std::string_view text) const;

  Terminal& terminal_;
  std::function<bool(const char*)> fileExists_;
  TerminalHostOptions options_;
  int barRight_ = -1;
  bool barOnLine_ = false;
  bool hidden_ = false;
  bool ended_ = false;
  std::string fileOfSeveral_;  // the file being converted, when there are several
  int fileCount_ = 1;
  int unanswered_ = 0;
  bool unansweredThisFile_ = false;
};

// Draws the bar of a frame `frameWidth` wide up to `right` as a text line.
std::string ProgressLine(int right, int frameWidth);

}  // namespace tobrino
