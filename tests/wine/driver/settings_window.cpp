/*
 * Drives the settings window from outside its process, with window messages, posted or injected
 * keys and the au.ini file. Work that must be finished on return is sent with a 10 s limit; work
 * that opens a modal box or ends the window is posted, and a separate wait watches for its
 * outcome. Controls are looked up afresh by identifier for each use, and checkbox states travel as
 * an array in the order of kBoxIds. A run starts with WaitSettingsWindow, so that later messages
 * meet a window whose start-up is over.
 */
#include "settings_window.h"

#include <vector>

namespace wine_e2e {

// The return value of SendMessageTimeoutA tells whether a reply came and `result` holds the reply
// itself, so a reply of 0, such as a clear checkbox, is not taken for a failure.
LRESULT SendTo(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  DWORD_PTR result = 0;
  if (!SendMessageTimeoutA(window, message, wParam, lParam, SMTO_NORMAL, 10000, &result)) {
    throw Fatal{"no reply to message " + Hex(message) + " from window " +
                Hex(reinterpret_cast<std::uintptr_t>(window)) + " (error " +
                std::to_string(GetLastError()) + ")"};
  }
  return static_cast<LRESULT>(result);
}

// Still waits up to 10 s for the handler, so on return the message has been handled unless the
// wait failed or ran out.
void Tell(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  DWORD_PTR result = 0;
  SendMessageTimeoutA(window, message, wParam, lParam, SMTO_NORMAL, 10000, &result);
}

bool Answers(HWND window) {
  DWORD_PTR result = 0;
  // WM_NULL is normally answered with 0, so the call's success is tested and `result` is ignored.
  return IsWindow(window) &&
         SendMessageTimeoutA(window, WM_NULL, 0, 0, SMTO_NORMAL, 10000, &result) != 0;
}

HWND WaitSettingsWindow(Program& program, bool visible) {
  const HWND window = program.WaitTopWindow("AuSet", visible);
  program.WaitIdle();
  // Answered from the message loop, after start-up has shown the window.
  SendTo(window, WM_NULL);
  return window;
}

HWND ControlOf(HWND window, int id) {
  const HWND control = GetDlgItem(window, id);
  if (!control) Require(false, "the window has the control " + std::to_string(id));
  return control;
}

Checks ReadChecks(HWND window) {
  Checks checks{};
  for (std::size_t i = 0; i < checks.size(); ++i) {
    checks[i] = static_cast<int>(SendTo(ControlOf(window, kBoxIds[i]), BM_GETCHECK));
  }
  return checks;
}

std::string Describe(const Checks& checks) {
  std::string text;
  for (const int c : checks) {
    if (!text.empty()) text += ", ";
    // A state other than checked or clear, such as BST_INDETERMINATE, is shown as its number.
    text += c == BST_CHECKED ? "checked" : c == BST_UNCHECKED ? "clear" : std::to_string(c);
  }
  return text;
}

void ExpectChecks(HWND window, const Checks& expected, const std::string& what) {
  const Checks shown = ReadChecks(window);
  Expect(shown == expected,
         what + ": boxes " + Describe(shown) +
             (shown == expected ? "" : " (expected " + Describe(expected) + ")"));
}

void ExpectApply(HWND window, bool enabled, const std::string& what) {
  const bool shown = IsWindowEnabled(ControlOf(window, settings_id::kApply)) != FALSE;
  Expect(shown == enabled, what + ": Apply " + (shown ? "enabled" : "disabled") +
                               (shown == enabled ? ""
                                : enabled        ? " (expected enabled)"
                                                 : " (expected disabled)"));
}

void Click(HWND window, int id) {
  // BM_CLICK makes the button send WM_COMMAND to its parent within this call. A command that ran a
  // modal loop would hold the reply back until SendTo threw after 10 s.
  SendTo(ControlOf(window, id), BM_CLICK);
}

void PostClick(HWND window, int id) {
  PostMessageA(ControlOf(window, id), BM_CLICK, 0, 0);
}

void ExpectClosed(Program& program, HWND window, const std::string& what) {
  // The exit is awaited first: the window goes with its process at the latest, so the check below
  // needs no wait of its own.
  ExpectQuietExit(program, nullptr, false, what);
  Expect(!IsWindow(window), what + ": the settings window is gone");
}

void CancelSettings(Program& program, HWND window, const std::string& what) {
  PostClick(window, settings_id::kCancel);
  ExpectClosed(program, window, what + ", then Cancel");
}

HWND FocusOf(HWND window) {
  GUITHREADINFO info{};
  // GetGUIThreadInfo fails unless cbSize is set. It is used because GetFocus sees only the calling
  // thread's own queue.
  info.cbSize = sizeof info;
  if (!GetGUIThreadInfo(GetWindowThreadProcessId(window, nullptr), &info)) return nullptr;
  return info.hwndFocus;
}

namespace {

// The lParam of a key message: repeat count 1 and the key's scan code.
LPARAM KeyData(WPARAM key) {
  // Bits 0-15 hold the count and bits 16-23 the scan code: Tab, scan code 0x0F, gives 0x000F0001.
  // Bits 30 and 31 stay clear, which marks a key going down that was up before.
  return static_cast<LPARAM>(1 | (MapVirtualKeyA(static_cast<UINT>(key), MAPVK_VK_TO_VSC) << 16));
}

HWND KeyTarget(HWND window) {
  const HWND focus = FocusOf(window);
  return focus ? focus : window;
}

}  // namespace

// Posted, because a sent message would bypass the message loop and its dialog key handling. The
// target is the focus at the time of posting, so keys posted in quick succession may all go to the
// same control.
void PostKeyDown(HWND window, WPARAM key) {
  PostMessageA(KeyTarget(window), WM_KEYDOWN, key, KeyData(key));
}

void PressKeys(HWND window, std::initializer_list<WORD> keys) {
  WaitUntil(
      [&] {
        if (GetForegroundWindow() == window) return true;
        // Windows may refuse the request, so the foreground window is checked again on the next
        // poll, and only that check ends the wait.
        SetForegroundWindow(window);
        return false;
      },
      "the window " + Hex(reinterpret_cast<std::uintptr_t>(window)) + " in the foreground", 10000);
  for (const WORD key : keys) {
    // Press and release go in one SendInput call, so no other input comes between them.
    INPUT input[2] = {};
    for (INPUT& i : input) {
      i.type = INPUT_KEYBOARD;
      i.ki.wVk = key;
      i.ki.wScan = static_cast<WORD>(MapVirtualKeyA(key, MAPVK_VK_TO_VSC));
    }
    input[1].ki.dwFlags = KEYEVENTF_KEYUP;
    Require(SendInput(2, input, sizeof(INPUT)) == 2, "the key " + Hex(key) + " is sent");
  }
}

// With F4's scan code 0x3E the lParam becomes 0x203E0001. DefWindowProc turns this key message
// into SC_CLOSE.
void PostAltF4(HWND window) {
  // The context bit (29): Alt is held.
  PostMessageA(KeyTarget(window), WM_SYSKEYDOWN, VK_F4, KeyData(VK_F4) | (1 << 29));
}

void PostClosing(HWND window, Closing way, int button) {
  switch (way) {
    case Closing::kButton:
      PostClick(window, button);
      break;
    case Closing::kCloseBox:
      PostMessageA(window, WM_SYSCOMMAND, SC_CLOSE, 0);
      break;
    case Closing::kAltF4:
      PostAltF4(window);
      break;
  }
}

HWND WaitAbout(Program& program, const std::string& what) {
  return WaitFor<HWND>(
      [&]() -> std::optional<HWND> {
        for (const HWND w : program.TopWindows()) {
          // The OK button's identifier tells the About box from other dialogs of the program.
          if (IsVisibleDialog(w) && !IsMessageBox(w) && GetDlgItem(w, kAboutOk)) return w;
        }
        // Ends the wait at once, as a program that has exited can show no box.
        if (program.Exited()) throw Fatal{"the program exited instead of showing the About box"};
        return std::nullopt;
      },
      what);
}

// Opens the About box with the version button and gives it, once shown.
HWND OpenAbout(Program& program, HWND settings) {
  // Posted, since a sent click would not return until the modal About box had ended.
  PostClick(settings, settings_id::kVersion);
  return WaitAbout(program, "the About box");
}

// kButton is named for the About box's OK, so the names don't suit closing the settings window by
// Cancel.
const char* ClosingName(Closing way) {
  switch (way) {
    case Closing::kButton:
      return "OK";
    case Closing::kCloseBox:
      return "close box";
    case Closing::kAltF4:
      break;
  }
  return "Alt+F4";
}

// Ends the About box and waits until the settings window takes input again.
void EndAbout(HWND about, HWND settings, Closing ending, const std::string& what) {
  PostClosing(about, ending, kAboutOk);
  WaitUntil([&] { return !IsWindow(about); },
            what + ": the About box to end by " + ClosingName(ending));
  // A settings window that has vanished also ends this wait, so that the Require below reports it
  // instead of a timeout.
  WaitUntil([&] { return !IsWindow(settings) || IsWindowEnabled(settings); },
            what + ": the settings window to be enabled again");
  Require(Answers(settings), what + ": the settings window is still open");
  Note(what + ": ended by " + ClosingName(ending) + ", the settings window enabled again");
}

void SetIni(const Scratch& scratch, const std::optional<std::string>& content) {
  const std::string path = scratch.Path("au.ini");
  // DeleteFileA refuses a read-only file, so the attribute is cleared first. With no file, both
  // calls fail without effect.
  SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
  DeleteFileA(path.c_str());
  // An empty string makes an empty file, while nullopt leaves none.
  if (content) WriteWholeFile(path, *content);
  Require(FileExists(path) == content.has_value(),
          content ? "au.ini written for the case" : "no au.ini for the case");
}

std::optional<std::string> IniOf(const Scratch& scratch) {
  return ReadWholeFile(scratch.Path("au.ini"));
}

void ExpectIni(const Scratch& scratch, const std::optional<std::string>& expected,
               const std::string& what) {
  const std::optional<std::string> found = IniOf(scratch);
  auto show = [](const std::optional<std::string>& c) {
    if (!c) return std::string("absent");
    std::string quoted(1, '"');
    quoted += Show(*c);
    quoted += '"';
    return quoted;
  };
  // Optionals compare by presence as well as content, so a missing au.ini differs from an empty
  // one.
  if (found == expected) {
    Expect(true, what + ": au.ini " + show(found));
  } else {
    Expect(false, what + ": au.ini\n           got      " + show(found) + "\n           expected " +
                      show(expected));
  }
}

void ExpectOnlyProgramAndIni(const Scratch& scratch, bool withIni, const std::string& what) {
  std::vector<std::string> names{"tobrino.exe"};
  if (withIni) names.push_back("au.ini");
  ExpectFolderHolds(scratch.folder(), names, what);
}

std::string NewIniText(const Checks& checks) {
  // Any nonzero state is written as 1: {1, 0, 1} gives WarnOverWrite=1, Message=0,
  // ConvertToMono=1.
  auto value = [](int c) { return c ? "1" : "0"; };
  return std::string("[Parameters]\r\nWarnOverWrite=") + value(checks[0]) +
         "\r\nMessage=" + value(checks[1]) + "\r\nConvertToMono=" + value(checks[2]) + "\r\n";
}

}  // namespace wine_e2e
