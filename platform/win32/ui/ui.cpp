/*
 * Holds the helpers that windows use to make and lay out their controls. Strings pass through
 * WideFromCodePage on their way to the wide Win32 calls, and MakeChild converts a control's text
 * that way. CreateUiFont first asks the system whether the wanted face exists and otherwise builds
 * on the message font. FitTexts measures controls that already exist, so it must run after their
 * texts and fonts are set; FitControls works out the new widths, and FitTexts applies them.
 */
#include "platform/win32/ui/ui.h"

#include <string>
#include <vector>

#include "frontend/control_fit.h"
#include "frontend/texts.h"

namespace tobrino::win32 {

namespace {

constexpr int kFontHeight = 12;

// The last argument carries a pointer to the caller's bool. Being called at all means that a
// matching font exists, and returning 0 ends the enumeration.
int CALLBACK NoteFace(const LOGFONTW*, const TEXTMETRICW*, DWORD, LPARAM found) {
  *reinterpret_cast<bool*>(found) = true;
  return 0;  // one is enough
}

// Whether the system has a font of this face (under either of its names).
bool HasFace(const std::wstring& face) {
  LOGFONTW wanted{};
  wanted.lfCharSet = DEFAULT_CHARSET;
  // At most 31 characters are copied into the zeroed structure, so the name keeps its closing NUL.
  face.copy(wanted.lfFaceName, LF_FACESIZE - 1);
  bool found = false;
  const HDC screen = GetDC(nullptr);
  EnumFontFamiliesExW(screen, &wanted, NoteFace, reinterpret_cast<LPARAM>(&found), 0);
  ReleaseDC(nullptr, screen);
  return found;
}

// What a control takes beside its text: a checkbox's box and the gap after
// it, a push button's edges and focus rectangle; nothing for a line.
int InsetOf(HWND control) {
  wchar_t name[16] = {};
  GetClassNameW(control, name, 16);
  if (lstrcmpiW(name, L"Button") != 0) return 0;
  // The button kinds are values within the type mask, not separate flags, so they are compared
  // whole after masking.
  const LONG type = GetWindowLongW(control, GWL_STYLE) & BS_TYPEMASK;
  if (type == BS_CHECKBOX || type == BS_AUTOCHECKBOX) return GetSystemMetrics(SM_CXMENUCHECK) + 4;
  return 8;
}

bool ShowsAnIcon(HWND control) {
  wchar_t name[16] = {};
  GetClassNameW(control, name, 16);
  // The static control kinds share a masked field as well, so testing the SS_ICON bits alone would
  // also match other kinds.
  return lstrcmpiW(name, L"Static") == 0 &&
         (GetWindowLongW(control, GWL_STYLE) & SS_TYPEMASK) == SS_ICON;
}

// The extent of the control's text in the font it was given.
int TextWidth(HWND control) {
  const int length = GetWindowTextLengthW(control);
  if (length <= 0 || ShowsAnIcon(control)) return 0;
  // One more than the length, because GetWindowTextW counts the closing NUL in the size it is
  // given.
  std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
  const int got = GetWindowTextW(control, text.data(), length + 1);
  const HDC dc = GetDC(control);
  const auto font = reinterpret_cast<HGDIOBJ>(SendMessageW(control, WM_GETFONT, 0, 0));
  // A control answers WM_GETFONT with null while it draws in the system font, so that font is
  // measured instead.
  const HGDIOBJ old = SelectObject(dc, font != nullptr ? font : GetStockObject(SYSTEM_FONT));
  SIZE extent{};
  GetTextExtentPoint32W(dc, text.c_str(), got, &extent);
  // The control's font goes out of the device context before the context is given back.
  SelectObject(dc, old);
  ReleaseDC(control, dc);
  return extent.cx;
}

}  // namespace

std::wstring WideFromCodePage(UINT codePage, std::string_view bytes) {
  if (bytes.empty()) return {};
  const int size = static_cast<int>(bytes.size());
  // The first call only counts the wide characters, and the second fills a string of that size.
  // The byte count is passed explicitly, so the input needs no closing NUL and none is counted; a
  // failed count gives an empty string.
  const int n = MultiByteToWideChar(codePage, 0, bytes.data(), size, nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(n > 0 ? n : 0), L'\0');
  if (n > 0) MultiByteToWideChar(codePage, 0, bytes.data(), size, wide.data(), n);
  return wide;
}

std::wstring WideFromUtf8(std::string_view utf8) {
  return WideFromCodePage(CP_UTF8, utf8);
}

HFONT CreateUiFont() {
  const std::wstring face = WideFromUtf8(text::kFontFace);
  if (HasFace(face)) {
    // A positive height asks for the whole character cell, a negative one for the characters
    // without their leading. The caller owns the font returned on either path.
    return CreateFontW(kFontHeight, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, SHIFTJIS_CHARSET,
                       OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, PROOF_QUALITY,
                       FF_MODERN | FIXED_PITCH, face.c_str());
  }
  NONCLIENTMETRICSW metrics{};
  metrics.cbSize = sizeof metrics;
  LOGFONTW font{};
  if (SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0)) {
    font = metrics.lfMessageFont;
  } else {
    font.lfCharSet = DEFAULT_CHARSET;
    font.lfQuality = PROOF_QUALITY;
  }
  // As tall as the face above draws its characters: its cell holds them
  // without leading, where another face's cell also holds its leading.
  font.lfHeight = -kFontHeight;
  // With width 0 the font mapper picks the width that suits the height.
  font.lfWidth = 0;
  return CreateFontIndirectW(&font);
}

int CentreWindow(HWND window) {
  RECT desktop;
  RECT own;
  GetWindowRect(GetDesktopWindow(), &desktop);
  GetWindowRect(window, &own);
  const int width = own.right - own.left;
  const int height = own.bottom - own.top;
  // The desktop rectangle starts at 0, so its right edge is its width: 1920 across and a window of
  // 400 give x = 760.
  const int x = (desktop.right - width) / 2;
  const int y = (desktop.bottom - height) / 2;
  SetWindowPos(window, HWND_TOP, x, y, width, height, SWP_SHOWWINDOW);
  return 0;
}

HINSTANCE InstanceOf(HWND window) {
  return reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(window, GWLP_HINSTANCE));
}

HWND MakeChild(HWND parent, const wchar_t* className, const char* text, DWORD style, int x, int y,
               int width, int height, int id) {
  // For a child window the menu parameter holds the control's identifier, so `style` must include
  // WS_CHILD.
  return CreateWindowExW(0, className, WideFromUtf8(text).c_str(), style, x, y, width, height,
                         parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                         InstanceOf(parent), nullptr);
}

void FitTexts(HWND window, const HWND* controls, std::size_t count) {
  RECT client{};
  GetClientRect(window, &client);
  std::vector<ControlRoom> rooms;
  std::vector<int> heights;
  for (std::size_t i = 0; i < count; ++i) {
    RECT r{};
    GetWindowRect(controls[i], &r);
    // Moves both corners from screen coordinates to the client coordinates of `window`, which
    // FitControls compares with the client width.
    MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&r), 2);
    rooms.push_back({r.left, r.right - r.left, InsetOf(controls[i]), TextWidth(controls[i])});
    heights.push_back(r.bottom - r.top);
  }
  // The measured rooms stay untouched, so that the loop below can tell which widths changed.
  std::vector<ControlRoom> fitted = rooms;
  const int needed = FitControls(fitted, client.right);
  for (std::size_t i = 0; i < count; ++i) {
    if (fitted[i].width == rooms[i].width) continue;
    SetWindowPos(controls[i], nullptr, 0, 0, fitted[i].width, heights[i],
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  if (needed > client.right) {
    RECT outer{};
    GetWindowRect(window, &outer);
    // The frame keeps its size while the client area grows: with a client width of 300, an outer
    // width of 316 and 340 needed, the window becomes 356 wide.
    SetWindowPos(window, nullptr, 0, 0, outer.right - outer.left + needed - client.right,
                 outer.bottom - outer.top, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
}

}  // namespace tobrino::win32
