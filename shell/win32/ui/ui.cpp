/*
 * Wraps the Win32 calls for fonts, window placement and child controls, so that windows share one
 * look. MakeChild takes the instance from the parent through InstanceOf, which needs no global
 * state.
 */
#include "shell/win32/ui/ui.h"

#include "shell/texts.h"

namespace tobrino::win32 {

HFONT CreateUiFont() {
  // Each call makes a new GDI font, which its owner releases with DeleteObject.
  return CreateFontA(12, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, SHIFTJIS_CHARSET,
                     OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, PROOF_QUALITY,
                     FF_MODERN | FIXED_PITCH, text::kFontFace);
}

int CentreWindow(HWND window) {
  RECT desktop;
  RECT own;
  GetWindowRect(GetDesktopWindow(), &desktop);
  GetWindowRect(window, &own);
  const int width = own.right - own.left;
  const int height = own.bottom - own.top;
  // The desktop window starts at 0,0, so right is its width: 1920 and a 300-wide window give x =
  // 810.
  const int x = (desktop.right - width) / 2;
  const int y = (desktop.bottom - height) / 2;
  SetWindowPos(window, HWND_TOP, x, y, width, height, SWP_SHOWWINDOW);
  return 0;
}

HINSTANCE InstanceOf(HWND window) {
  return reinterpret_cast<HINSTANCE>(GetWindowLongPtrA(window, GWLP_HINSTANCE));
}

HWND MakeChild(HWND parent, const char* className, const char* text, DWORD style, int x, int y,
               int width, int height, int id) {
  // For a WS_CHILD window the menu parameter carries the control identifier.
  return CreateWindowExA(0, className, text, style, x, y, width, height, parent,
                         reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), InstanceOf(parent),
                         nullptr);
}

}  // namespace tobrino::win32
