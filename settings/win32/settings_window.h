// The settings window, the top window of settings mode: class "AuSet".
#pragma once

#include <windows.h>

#include <optional>
#include <string>

#include "frontend/language.h"

namespace tobrino::win32 {

inline constexpr wchar_t kSettingsWindowClass[] = L"AuSet";

// The full path of au.ini that the window loads and saves; nullopt when there
// is none (the boxes are then checked, as a conversion then runs, and saving
// fails). And the language its
// controls, its About box and its message speak. Set before the window is
// created.
void PrepareSettings(const std::optional<std::string>& iniPath, Language language);

// The window procedure of class "AuSet". Its creation builds the seven
// controls and loads them from au.ini; its destruction posts the quit message.
LRESULT CALLBACK SettingsWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

}  // namespace tobrino::win32
