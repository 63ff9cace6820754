#include "settings/win32/settings_window.h"

#include <iterator>

#include "frontend/run_texts.h"
#include "platform/win32/ui/ui.h"
#include "platform/win32/wide_names.h"
#include "settings/settings_editor.h"
#include "settings/texts.h"
#include "settings/win32/about_dialog.h"
#include "settings_file/settings_store.h"

namespace tobrino::win32 {

namespace {

struct Child {
  int id;
  Text text;
  DWORD style;
  int x, y, width, height;
};

// An auto checkbox flips itself before its click is reported. RunSettingsCommand relies on that,
// as it only enables Apply and leaves the box alone.
constexpr DWORD kBoxStyle = WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX;
constexpr DWORD kButtonStyle = WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON;
// Apply starts disabled because the boxes then show what was just loaded; the first click on a box
// enables it.
constexpr DWORD kApplyStyle = kButtonStyle | WS_DISABLED;
// 0x40000000 (child) + 0x10000000 (visible) + 0x00010000 (tab stop) + 3 (auto checkbox) =
// 0x50010003.
static_assert(kBoxStyle == 0x50010003);
static_assert(kButtonStyle == 0x50010000);
static_assert(kApplyStyle == 0x58010000);

// In creation order, which is also the Tab order. All are of class BUTTON.
constexpr Child kChildren[] = {
    {settings_id::kWarnOverWrite, text::kWarnOverWriteBox, kBoxStyle, 72, 16, 250, 25},
    {settings_id::kMessage, text::kMessageBox, kBoxStyle, 72, 48, 250, 25},
    {settings_id::kConvertToMono, text::kConvertToMonoBox, kBoxStyle, 72, 80, 250, 25},
    {settings_id::kVersion, text::kVersionButton, kButtonStyle, 80, 128, 169, 25},
    {settings_id::kOk, text::kOkButton, kButtonStyle, 16, 176, 89, 25},
    {settings_id::kCancel, text::kCancelButton, kButtonStyle, 120, 176, 89, 25},
    {settings_id::kApply, text::kApplyButton, kApplyStyle, 224, 176, 89, 25},
};
// LoadBoxes pairs these rows with the flags by position, so they must stay first and in the order
// WarnOverWrite, Message, ConvertToMono.
constexpr std::size_t kBoxCount = 3;  // the first three children
constexpr std::size_t kApplyIndex = 6;
static_assert(kChildren[kApplyIndex].id == settings_id::kApply);

// Where the settings are and the language, set before the window is created.
std::optional<std::string> g_iniPath;
Language g_language = Language::kJapanese;

// The editor's texts as the window's message box takes them: au.ini's path is
// a name of the ANSI code page.
UserTexts WindowTexts() {
  return UserTexts(g_language, NarrowEncoding{NameCharWidth, NameFromUtf8});
}

// Recorded at WM_CREATE, valid while the window exists.
HFONT g_font = nullptr;
HWND g_boxes[kBoxCount] = {};
HWND g_apply = nullptr;
// The control that had the focus when the window was last deactivated.
HWND g_lastFocus = nullptr;

// The window's control that has the focus; null for none.
HWND FocusedChild(HWND window) {
  const HWND focus = GetFocus();
  return focus != nullptr && IsChild(window, focus) ? focus : nullptr;
}

// The identifier of the window's control that has the focus; 0 for none.
int FocusedControl(HWND window) {
  const HWND focus = FocusedChild(window);
  return focus != nullptr ? GetDlgCtrlID(focus) : 0;
}

// As a dialog does: the control that had the focus gets it back when the
// window is activated again, the first one the first time.
void OnActivate(HWND window, WPARAM wParam) {
  UpdateWindow(window);
  if (LOWORD(wParam) == WA_INACTIVE) {
    g_lastFocus = FocusedChild(window);
  } else if (HIWORD(wParam) == 0) {  // not minimised
    SetFocus(g_lastFocus != nullptr && IsWindow(g_lastFocus) ? g_lastFocus : g_boxes[0]);
  }
}

// The settings window's controls as the editor's commands use them.
class WindowView final : public SettingsView {
 public:
  explicit WindowView(HWND window) : window_(window) {}

  RunSettings Checks() override {
    RunSettings checks;
    checks.WarnOverWrite = IsDlgButtonChecked(window_, settings_id::kWarnOverWrite) != 0;
    checks.Message = IsDlgButtonChecked(window_, settings_id::kMessage) != 0;
    checks.ConvertToMono = IsDlgButtonChecked(window_, settings_id::kConvertToMono) != 0;
    return checks;
  }
  void EnableApply(bool enabled) override { EnableWindow(g_apply, enabled ? TRUE : FALSE); }
  void ShowAbout() override {
    // The modal box takes the focus away; it comes back to the control that
    // had it.
    const HWND focus = FocusedChild(window_);
    win32::ShowAbout(window_, g_language);
    if (focus != nullptr) SetFocus(focus);
  }
  void ShowAccessFailure(const std::string& message) override {
    MessageBoxW(window_, WideFromName(message).c_str(), WideFromUtf8(text::kCaption).c_str(),
                MB_OK | MB_ICONEXCLAMATION);
  }
  void Close() override { SendMessageW(window_, WM_CLOSE, 0, 0); }

 private:
  HWND window_;
};

void LoadBoxes() {
  FileSettingsStore store;
  const RunSettings loaded = LoadSettings(store, g_iniPath);
  const bool flags[kBoxCount] = {loaded.WarnOverWrite, loaded.Message, loaded.ConvertToMono};
  for (std::size_t i = 0; i < kBoxCount; ++i) {
    SendMessageW(g_boxes[i], BM_SETCHECK, flags[i] ? BST_CHECKED : BST_UNCHECKED, 0);
  }
}

void Create(HWND window) {
  g_font = CreateUiFont();
  HWND children[std::size(kChildren)];
  for (std::size_t i = 0; i < std::size(kChildren); ++i) {
    const Child& c = kChildren[i];
    children[i] = MakeChild(window, L"BUTTON", c.text.In(g_language), c.style, c.x, c.y, c.width,
                            c.height, c.id);
  }
  for (std::size_t i = 0; i < kBoxCount; ++i) g_boxes[i] = children[i];
  g_apply = children[kApplyIndex];
  LoadBoxes();
  for (HWND child : children) {
    SendMessageW(child, WM_SETFONT, reinterpret_cast<WPARAM>(g_font), FALSE);
  }
  // The English texts were not laid out for the system's font.
  if (g_language != Language::kJapanese) FitTexts(window, children, std::size(children));
}

}  // namespace

void PrepareSettings(const std::optional<std::string>& iniPath, Language language) {
  g_iniPath = iniPath;
  g_language = language;
}

LRESULT CALLBACK SettingsWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE:
      Create(window);
      return 0;
    case WM_COMMAND: {
      WindowView view(window);
      FileSettingsStore store;
      // The dialog keys as the main loop's dialog handling sends them.
      const int command = SettingsCommandOf(LOWORD(wParam), FocusedControl(window));
      if (RunSettingsCommand(command, view, store, g_iniPath, WindowTexts())) return 0;
      return DefWindowProcW(window, message, wParam, lParam);
    }
    case WM_ACTIVATE:
      OnActivate(window, wParam);
      return 0;
    case WM_DESTROY:
      DeleteObject(g_font);
      g_font = nullptr;
      PostQuitMessage(0);
      return 0;
    default:
      return DefWindowProcW(window, message, wParam, lParam);
  }
}

}  // namespace tobrino::win32
