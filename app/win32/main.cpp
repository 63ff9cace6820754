// The Windows program's entry: the command-line text chooses the mode; a
// non-empty text names the WAV files, folders and patterns to convert, an
// empty one opens the settings window.
#include <windows.h>

#include <string>

#include "conversion/run.h"
#include "frontend/command_line.h"
#include "frontend/exit_code.h"
#include "frontend/inputs.h"
#include "frontend/language.h"
#include "frontend/texts.h"
#include "frontend/window_host.h"
#include "platform/disk_files.h"
#include "platform/input_files.h"
#include "platform/threads.h"
#include "platform/win32/names.h"
#include "platform/win32/progress_window.h"
#include "platform/win32/ui/ui.h"
#include "platform/win32/wide_names.h"
#include "platform/win32/window_system.h"
#include "settings/win32/settings_window.h"
#include "settings_file/au_ini.h"
#include "settings_file/settings_store.h"

namespace tobrino::win32 {
namespace {

// The exit code where the program's window cannot be made: nothing the user
// asked for was done.
constexpr int kNothingDone = kExitNotAllDone;

// Set by start-up before any window exists; only read afterwards.
HINSTANCE g_instance = nullptr;
// The user's language: the user interface language of Windows.
Language g_language = Language::kJapanese;
// The full path of au.ini; nullopt when the module path is too long for it,
// and the settings then read as missing and are never written.
std::optional<std::string> g_iniPath;

int StartupShowValue() {
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  GetStartupInfoA(&startup);
  return (startup.dwFlags & STARTF_USESHOWWINDOW) ? startup.wShowWindow : SW_SHOWDEFAULT;
}

// au.ini beside the executable. A path without a folder names the Windows
// folder's au.ini, as the platform's own settings functions take it.
std::optional<std::string> FindIniPath() {
  char module[kIniPathCapacity];
  const DWORD length = GetModuleFileNameA(nullptr, module, sizeof module);
  if (length >= sizeof module) return std::nullopt;  // cut short: too long
  std::optional<std::string> path =
      IniPathFromModulePath(std::string_view(module, length), '\\', AnsiCharWidth);
  if (path && path->find('\\') == std::string::npos) {
    char windows[MAX_PATH];
    const UINT n = GetWindowsDirectoryA(windows, sizeof windows);
    if (n == 0 || n >= sizeof windows) return std::nullopt;
    path = IniPathFromModulePath(std::string(windows, n) + "\\", '\\', AnsiCharWidth);
  }
  return path;
}

// The windows are wide ones, so that their texts are whole on any code page.
bool RegisterTopClass(const wchar_t* name, WNDPROC procedure) {
  WNDCLASSW c{};
  c.style = CS_HREDRAW | CS_VREDRAW;
  c.lpfnWndProc = procedure;
  c.hInstance = g_instance;
  c.hIcon = LoadIconW(g_instance, WideFromUtf8(text::kIconName).c_str());
  c.hCursor = LoadCursorA(nullptr, IDC_ARROW);
  c.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_MENU + 1));
  c.lpszClassName = name;
  return RegisterClassW(&c) != 0;
}

int MainLoop(HWND top) {
  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    if (IsDialogMessageW(top, &message)) continue;
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  return static_cast<int>(message.wParam);
}

void ShowCreateFailed() {
  MessageBoxW(nullptr, WideFromUtf8(text::kCreateFailed.In(g_language)).c_str(), L"", MB_OK);
}

int ConverterMode(std::string_view commandText) {
  // The platform objects and the run live until the process ends: the run's
  // thread may still be finishing when the main loop returns. The text is
  // the process's own command line, which lives as long.
  static const std::string_view text = commandText;
  auto* dialogs = new Win32Dialogs;
  auto* canvas = new Win32Canvas;
  auto* window = new Win32Window;
  auto* files = new DiskFiles;
  auto* threads = new SystemThreads;
  static const RunSettings settings =
      ReadRunSettings(g_iniPath ? ReadSettingsFile(*g_iniPath) : std::nullopt, true);
  auto* host = new WindowsHost(WindowCalls{*dialogs, *canvas, *window}, settings.Message,
                               UserTexts(g_language, NarrowEncoding{NameCharWidth, NameFromUtf8}));
  static const RunPlatform platform{*host, *files, *threads, kMaxOutputPath, OutputNameOf};
  // The inputs are looked up on the run's thread, so that the window is
  // there while a large folder is gone through.
  PrepareConversion(
      host,
      [] {
        DiskInputFiles inputs;
        const InputRules rules{.windows = true, .charWidth = NameCharWidth};
        std::vector<std::string> named = WavPathsFromCommandText(
            text, [&](const std::string& path) { return NamesInput(path, inputs, rules); });
        // Whole from the start: every name of the run, the AU files' beside
        // them, means the same whatever the current folder later is.
        for (std::string& name : named) name = FullName(name);
        ConvertFiles(platform, settings, ExpandInputs(named, inputs, rules, std::nullopt));
      },
      g_language);

  // Without its window (no display, say) nothing is converted: a failure.
  if (!RegisterTopClass(kProgressClass, ProgressWindowProc)) return kNothingDone;
  const HWND progress = CreateWindowExW(0, kProgressClass, WideFromUtf8(text::kWindowTitle).c_str(),
                                        WS_CAPTION | WS_SYSMENU, CW_USEDEFAULT, CW_USEDEFAULT, 331,
                                        125, nullptr, nullptr, g_instance, nullptr);
  if (progress == nullptr) {
    ShowCreateFailed();
    return kNothingDone;
  }
  // The window recorded its handles in the host while being created, before
  // the run's thread starts; writing them again later would race with it.
  if (!StartConversion()) {
    DestroyWindow(progress);
    return kNothingDone;
  }
  CentreWindow(progress);
  ShowWindow(progress, SW_SHOWNORMAL);
  UpdateWindow(progress);
  return MainLoop(progress);
}

int SettingsMode(int show) {
  PrepareSettings(g_iniPath, g_language);
  if (!RegisterTopClass(kSettingsWindowClass, SettingsWindowProc)) return kNothingDone;
  const HWND settings =
      CreateWindowExW(0, kSettingsWindowClass, WideFromUtf8(text::kWindowTitle).c_str(),
                      WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX, CW_USEDEFAULT, CW_USEDEFAULT, 326,
                      240, nullptr, nullptr, g_instance, nullptr);
  if (settings == nullptr) {
    ShowCreateFailed();
    return kNothingDone;
  }
  CentreWindow(settings);
  ShowWindow(settings, show);
  UpdateWindow(settings);
  return MainLoop(settings);
}

}  // namespace
}  // namespace tobrino::win32

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  using namespace tobrino;
  using namespace tobrino::win32;
  g_instance = instance;
  g_language = LanguageFromUiLanguage(GetUserDefaultUILanguage());
  // The wide command line, so that a name outside the ANSI code page arrives
  // whole; every name the code page holds arrives as the very bytes that the
  // ANSI command line gives.
  static const std::string commandLine = NameFromWide(GetCommandLineW());
  const std::string_view commandText = CommandLineText(commandLine, NameCharWidth);
  const int show = StartupShowValue();
  g_iniPath = FindIniPath();
  if (commandText.empty()) return SettingsMode(show);
  return ConverterMode(commandText);
}
