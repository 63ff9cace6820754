// The About box that the settings window's version button opens.
#pragma once

#include <windows.h>

#include "frontend/language.h"
#include "settings/settings_editor.h"

namespace tobrino::win32 {

// The dialog template of the About box (resources/tobrino.rc).
inline constexpr int kAboutDialogResource = 2010;
// What the About box always ends with: the identifier of its OK button.
inline constexpr INT_PTR kAboutResult = settings_id::kAboutOk;

// The About box's dialog procedure, for template 2010; the dialog's
// initialisation parameter is the Language it speaks.
INT_PTR CALLBACK AboutDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// Shows the About box in `language`, owned by `owner`, until it is closed.
void ShowAbout(HWND owner, Language language);

}  // namespace tobrino::win32
