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

class TerminalHost final : public UserDialogs, public BarCanvas, public ProgressWindowOps {
 public:
  TerminalHost(Terminal& terminal, std::function<bool(const char*)> fileExists);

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

 private:
  // Asks until one of `choices` (lower-case letters) is typed; 0 for end of
  // input or an interrupt.
  char Ask(std::string_view question, std::string_view choices);
  void EndProgressLine();

  Terminal& terminal_;
  std::function<bool(const char*)> fileExists_;
  int barRight_ = -1;
  bool barOnLine_ = false;
  bool hidden_ = false;
  bool ended_ = false;
  std::string fileOfSeveral_;  // the file being converted, when there are several
};

// Draws the bar of a frame `frameWidth` wide up to `right` as a text line.
std::string ProgressLine(int right, int frameWidth);

}  // namespace tobrino
