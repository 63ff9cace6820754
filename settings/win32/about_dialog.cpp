#include "settings/win32/about_dialog.h"

#include <iterator>

#include "frontend/texts.h"
#include "platform/win32/ui/ui.h"
#include "settings/texts.h"

namespace tobrino::win32 {

namespace {

struct Child {
  const wchar_t* className;
  int id;
  Text text;
  DWORD style;
  int x, y, width, height;
};

constexpr DWORD kButtonStyle = WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON;
constexpr DWORD kLineStyle = WS_CHILD | WS_VISIBLE | SS_LEFT;
constexpr DWORD kIconStyle = WS_CHILD | WS_VISIBLE | SS_ICON | SS_REALSIZEIMAGE;
static_assert(kButtonStyle == 0x50010000);
static_assert(kLineStyle == 0x50000000);
static_assert(kIconStyle == 0x50000803);

// A text that every language writes alike.
constexpr Text Same(const char* text) {
  return Text{text, text};
}

// In creation order. The icon child's text names the icon resource, which a
// static of style SS_ICON loads from the instance it is given.
constexpr Child kChildren[] = {
    {L"BUTTON", 4000, text::kOkButton, kButtonStyle, 104, 124, 75, 25},
    {L"STATIC", 5000, Same(text::kTitleLine), kLineStyle, 96, 24, 180, 18},
    {L"STATIC", 6000, text::kDescription, kLineStyle, 96, 48, 180, 18},
    {L"STATIC", 7000, text::kAuthorNotice, kLineStyle, 96, 72, 180, 18},
    {L"STATIC", 8000, Same(text::kIconName), kIconStyle, 40, 40, 32, 32},
};
static_assert(kChildren[0].id == kAboutResult);

// One font per opening: made at initialisation, deleted with the dialog.
HFONT g_aboutFont = nullptr;

void Initialise(HWND dialog, Language language) {
  g_aboutFont = CreateUiFont();
  SetWindowTextW(dialog, WideFromUtf8(text::kAboutCaption.In(language)).c_str());
  SetWindowPos(dialog, nullptr, 0, 0, 288, 191, SWP_NOZORDER | SWP_NOMOVE);
  HWND children[std::size(kChildren)];
  for (std::size_t i = 0; i < std::size(kChildren); ++i) {
    const Child& c = kChildren[i];
    children[i] = MakeChild(dialog, c.className, c.text.In(language), c.style, c.x, c.y, c.width,
                            c.height, c.id);
  }
  for (HWND child : children) {
    SendMessageW(child, WM_SETFONT, reinterpret_cast<WPARAM>(g_aboutFont), FALSE);
  }
  // The English lines were not laid out for the system's font, which draws
  // them where the Japanese face is missing.
  if (language != Language::kJapanese) FitTexts(dialog, children, std::size(children));
  CentreWindow(dialog);
}

}  // namespace

INT_PTR CALLBACK AboutDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG:
      Initialise(dialog, static_cast<Language>(lParam));
      return TRUE;    // the focus goes to the first tab stop, the OK button
    case WM_COMMAND:  // the OK button, Enter and Escape
      if (!EndsAbout(LOWORD(wParam))) return FALSE;
      EndDialog(dialog, kAboutResult);
      return TRUE;
    case WM_CLOSE:
      EndDialog(dialog, kAboutResult);
      return TRUE;
    case WM_DESTROY:
      DeleteObject(g_aboutFont);
      g_aboutFont = nullptr;
      return FALSE;
    default:
      return FALSE;
  }
}

void ShowAbout(HWND owner, Language language) {
  DialogBoxParamW(InstanceOf(owner), MAKEINTRESOURCEW(kAboutDialogResource), owner, AboutDialogProc,
                  static_cast<LPARAM>(language));
}

}  // namespace tobrino::win32
