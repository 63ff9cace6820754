// The small Win32 UI library that every window of the program uses: the UI
// font, centring a window, and making a child control.
#pragma once

#include <windows.h>

namespace tobrino::win32 {

// The UI font of all controls: 12 units high, Shift-JIS, "ＭＳ Ｐゴシック".
HFONT CreateUiFont();

// Centres a top-level window on the desktop and shows it. Returns 0.
int CentreWindow(HWND window);

// Creates a child control of `parent` with the identifier `id`, in the
// parent's own instance.
HWND MakeChild(HWND parent, const char* className, const char* text, DWORD style, int x, int y,
               int width, int height, int id);

// The module instance that `window` belongs to.
HINSTANCE InstanceOf(HWND window);

}  // namespace tobrino::win32
