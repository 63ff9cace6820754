// The small Win32 UI library that every window of the program uses: the
// texts as the wide functions take them, the UI font, centring a window, and
// making a child control.
#pragma once

#include <windows.h>

#include <cstddef>
#include <string>
#include <string_view>

namespace tobrino::win32 {

// Bytes in a code page (CP_ACP for the ANSI functions' own strings) as the
// wide functions take them.
std::wstring WideFromCodePage(UINT codePage, std::string_view bytes);

// A text of the tables (UTF-8) as the wide functions take it.
std::wstring WideFromUtf8(std::string_view utf8);

// The UI font of all controls: 12 units high, Shift-JIS, "ＭＳ Ｐゴシック".
// Where the system has no such face, the system's own message font at the
// same size: the face the mapper would put in its place may lack the
// characters, and the message font is the one the system's dialogs show.
HFONT CreateUiFont();

// Centres a top-level window on the desktop and shows it. Returns 0.
int CentreWindow(HWND window);

// Creates a child control of `parent` with the identifier `id`, in the
// parent's own instance; `text` is UTF-8, as the text tables keep it.
HWND MakeChild(HWND parent, const wchar_t* className, const char* text, DWORD style, int x, int y,
               int width, int height, int id);

// The module instance that `window` belongs to.
HINSTANCE InstanceOf(HWND window);

// Widens each of `controls` (children of `window`, their fonts given) whose
// text does not fit it in its font, and `window` where one would then pass
// its client area (frontend/control_fit.h). An icon's name is no text.
void FitTexts(HWND window, const HWND* controls, std::size_t count);

}  // namespace tobrino::win32
