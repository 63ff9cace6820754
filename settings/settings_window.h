// The settings window, the top window of settings mode: class "AuSet".
#pragma once

#include <windows.h>

namespace tobrino::win32 {

inline constexpr char kSettingsWindowClass[] = "AuSet";

// The window procedure of class "AuSet". Its creation builds the seven
// controls and loads them from au.ini; its destruction posts the quit message.
LRESULT CALLBACK SettingsWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

}  // namespace tobrino::win32
