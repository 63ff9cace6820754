// The About box that the settings window's version button opens.
#pragma once

#include <windows.h>

namespace tobrino::win32 {

// The dialog template of the About box (resources/tobrino.rc).
inline constexpr int kAboutDialogResource = 2010;
// What the About box always ends with: the identifier of its OK button.
inline constexpr INT_PTR kAboutResult = 4000;

// The About box's dialog procedure, for DialogBoxParamA with template 2010.
INT_PTR CALLBACK AboutDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

}  // namespace tobrino::win32
