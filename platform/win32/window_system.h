// The window calls that render the run's intents (frontend/window_calls.h),
// each forwarded to Win32 unchanged.
#pragma once

#include <windows.h>

#include "frontend/window_calls.h"

namespace tobrino::win32 {

// Texts and names reach the dialogs through the wide functions, whatever the
// ANSI code page.
class Win32Dialogs final : public UserDialogs {
 public:
  int ShowMessage(WindowRef owner, const char* text, const char* caption,
                  std::uint32_t style) override;
  bool ChooseSaveName(const SaveAsRequest& request) override;
};

class Win32Canvas final : public BarCanvas {
 public:
  SurfaceRef GetSurface(WindowRef frame) override;
  void ReleaseSurface(WindowRef frame, SurfaceRef surface) override;
  FrameRect GetClientRect(WindowRef frame) override;
  DrawObjectRef CreatePen(int style, int width, std::uint32_t colour) override;
  DrawObjectRef CreateSolidBrush(std::uint32_t colour) override;
  DrawObjectRef SelectObject(SurfaceRef surface, DrawObjectRef object) override;
  void Rectangle(SurfaceRef surface, int left, int top, int right, int bottom) override;
  void DeleteObject(DrawObjectRef object) override;
  // In the top windows' class background, COLOR_MENU.
  void Erase(SurfaceRef surface, int left, int top, int right, int bottom) override;
};

class Win32Window final : public ProgressWindowOps {
 public:
  void Pause(std::uint32_t milliseconds) override;
  void Hide(WindowRef window) override;
  void EndProgram(WindowRef window) override;
  // The title shows the position: "Tobrino (2/5)".
  void ShowPosition(WindowRef window, int index, int count, const char* path) override;
};

inline HWND ToWindow(WindowRef w) {
  return reinterpret_cast<HWND>(w);
}
inline WindowRef FromWindow(HWND w) {
  return reinterpret_cast<WindowRef>(w);
}

}  // namespace tobrino::win32
