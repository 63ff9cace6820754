// The run's platform on Win32: the window calls that render its intents,
// every one forwarded unchanged; its threads and files.
#pragma once

#include <windows.h>

#include "conversion/platform.h"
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
};

class Win32Window final : public ProgressWindowOps {
 public:
  void Pause(std::uint32_t milliseconds) override;
  void Hide(WindowRef window) override;
  void EndProgram(WindowRef window) override;
  // The title shows the position: "Tobrino (2/5)".
  void ShowPosition(WindowRef window, int index, int count, const char* path) override;
};

// Threads of the platform itself: _beginthreadex, and a slim lock with a
// condition variable to wait on.
class Win32Threads final : public Threads {
 public:
  std::unique_ptr<WorkerThread> Start(std::function<void()> work) override;
  std::unique_ptr<ReadyCount> NewReadyCount() override;
  int Concurrency() override;
};

class Win32FileSystem final : public FileSystem {
 public:
  std::unique_ptr<ByteSource> OpenForReading(const char* path, OpenFailure& failure) override;
  bool Exists(const char* path) override;
  std::optional<FileIdentity> IdentityOf(const char* path) override;
  std::unique_ptr<PendingFile> NewFileFor(const char* target, std::string& reason) override;
};

// A lead byte of the system's ANSI code page takes the byte after it.
std::size_t AnsiCharWidth(const unsigned char* text, std::size_t available);

inline HWND ToWindow(WindowRef w) {
  return reinterpret_cast<HWND>(w);
}
inline WindowRef FromWindow(HWND w) {
  return reinterpret_cast<WindowRef>(w);
}

}  // namespace tobrino::win32
