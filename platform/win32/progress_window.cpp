#include "platform/win32/progress_window.h"

#include <process.h>

#include "frontend/texts.h"
#include "platform/win32/ui/ui.h"
#include "platform/win32/window_system.h"

namespace tobrino::win32 {

namespace {

WindowsHost* g_host = nullptr;
std::function<void()> g_run;
Language g_language = Language::kJapanese;
// Set once creation has succeeded; before that a WM_DESTROY is the platform
// undoing a failed creation, which must not end the program's main loop.
bool g_created = false;
// The Stop button, which has the focus while the window has it.
HWND g_stop = nullptr;

unsigned __stdcall RunThread(void*) {
  g_run();
  return 0;
}

LRESULT OnCreate(HWND window) {
  const HFONT font = CreateUiFont();  // lasts until the process ends
  const HWND abort = MakeChild(window, L"BUTTON", text::kAbortButton.In(g_language),
                               WS_CHILD | WS_VISIBLE | WS_TABSTOP, 112, 57, 96, 25, kAbortButtonId);
  const HWND frame = MakeChild(window, L"STATIC", "", WS_CHILD | WS_VISIBLE | SS_BLACKFRAME, 16, 16,
                               289, 25, kProgressFrameId);
  SendMessageW(abort, WM_SETFONT, reinterpret_cast<WPARAM>(font), 0);
  g_stop = abort;
  // The English text was not laid out for the system's font.
  if (g_language != Language::kJapanese) FitTexts(window, &abort, 1);
  g_host->SetWindows(FromWindow(window), FromWindow(frame));
  return 0;
}

void OnPaint(HWND window) {
  PAINTSTRUCT paint;
  BeginPaint(window, &paint);
  EndPaint(window, &paint);
  const HWND frame = ToWindow(g_host->progressFrame());
  Win32Canvas canvas;
  const SurfaceRef surface = canvas.GetSurface(g_host->progressFrame());
  RECT r;
  GetClientRect(frame, &r);
  DrawProgressBar(canvas, surface, r.left, r.top,
                  g_host->ProgressWidth.load(std::memory_order_relaxed), r.bottom);
  canvas.ReleaseSurface(g_host->progressFrame(), surface);
}

}  // namespace

bool StartConversion() {
  const std::uintptr_t thread = _beginthreadex(nullptr, 0, RunThread, nullptr, 0, nullptr);
  if (thread == 0) return false;
  CloseHandle(reinterpret_cast<HANDLE>(thread));
  g_created = true;
  return true;
}

void PrepareConversion(WindowsHost* host, std::function<void()> run, Language language) {
  g_host = host;
  g_run = std::move(run);
  g_language = language;
}

LRESULT CALLBACK ProgressWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE:
      return OnCreate(window);
    case WM_PAINT:
      OnPaint(window);
      return 0;
    case WM_COMMAND:
      // The Stop button, and the dialog keys as the main loop sends them.
      if (AsksToStop(LOWORD(wParam), g_stop != nullptr && GetFocus() == g_stop)) {
        g_host->stopRequested.store(true, std::memory_order_relaxed);
      }
      return 0;
    case WM_SETFOCUS:  // the window activated: the keys go to its button
      if (g_stop != nullptr) SetFocus(g_stop);
      return 0;
    case WM_CLOSE:  // close box, Alt+F4, the system menu: an abort request only
      g_host->stopRequested.store(true, std::memory_order_relaxed);
      return 0;
    case WM_DESTROY:
      // The exit code follows the run: 0 when every file was written or kept.
      if (g_created) PostQuitMessage(g_host->exitCode());
      return 0;
    default:
      return DefWindowProcW(window, message, wParam, lParam);
  }
}

}  // namespace tobrino::win32
