// The top window of converter mode: the bar in a black frame and an Abort
// button. Once it has been made, the conversion run starts on a thread of its
// own.
#pragma once

#include <windows.h>

#include <functional>

#include "frontend/language.h"
#include "frontend/window_host.h"

namespace tobrino::win32 {

inline constexpr wchar_t kProgressClass[] = L"AuProg";
inline constexpr int kAbortButtonId = kStopButtonId;
inline constexpr int kProgressFrameId = 10100;

// The host that renders the run in the window, and the run that the window
// starts on a thread of its own, both set up before the window is created;
// the window records its handles in the host. Its button speaks `language`.
void PrepareConversion(WindowsHost* host, std::function<void()> run, Language language);

// Starts the run on its thread, once the window exists whole: a window that
// the system could not finish making (no display, say) converts nothing.
// False when no thread can be had.
bool StartConversion();

LRESULT CALLBACK ProgressWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

}  // namespace tobrino::win32
