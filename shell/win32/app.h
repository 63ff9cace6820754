// What the Windows program's parts share: the process-wide values that start-up
// sets, and the helpers that every window uses.
#pragma once

#include <windows.h>

#include <optional>
#include <string>

namespace tobrino::win32 {

// Set by start-up before any window exists; only read afterwards.
extern HINSTANCE g_instance;
// The full path of au.ini; nullopt when the module path is too long for it,
// and the settings then read as missing and are never written.
extern std::optional<std::string> g_iniPath;
// The settings window, recorded once its creation has returned.
extern HWND g_settingsWindow;

// The UI font of all controls: 12 units high, Shift-JIS, "ＭＳ Ｐゴシック".
HFONT CreateUiFont();

// Centres a top-level window on the desktop and shows it. Returns 0.
int CentreWindow(HWND window);

}  // namespace tobrino::win32
