/*
 * Holds the state shared across the program's windows, null or empty until set elsewhere, and the
 * helpers that make their font and place them.
 */
#include "shell/win32/app.h"

#include "shell/texts.h"

namespace tobrino::win32 {

HINSTANCE g_instance = nullptr;
std::optional<std::string> g_iniPath;
HWND g_settingsWindow = nullptr;

HFONT CreateUiFont() {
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
  // The desktop's left and top are 0, so right is its width: 1920 and a 400 wide window give 760.
  const int x = (desktop.right - width) / 2;
  const int y = (desktop.bottom - height) / 2;
  SetWindowPos(window, HWND_TOP, x, y, width, height, SWP_SHOWWINDOW);
  return 0;
}

}  // namespace tobrino::win32
