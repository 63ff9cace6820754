// The end-to-end test driver: a Win32 console program that runs under Wine,
// starts the real tobrino.exe and works it as a user would.
//
//   driver hold VERDICT                sets up the session's prefix, brings up
//                                      the window system, writes "ready" to
//                                      the file VERDICT, and keeps the desktop
//                                      in use until killed
//   driver run SESSION PROGRAM [--shots FOLDER] [--verdict FILE] SCENARIO...
//                                      runs the scenarios, each in the locale
//                                      it was written for; exit code 0 when
//                                      every check passed, 77 when every
//                                      scenario was skipped; the same as a
//                                      word (passed, failed, skipped) in FILE,
//                                      once the report is complete
//   driver list                        prints the scenarios' names and locales
//
// SESSION, PROGRAM and the files are Windows paths (Z:\... for the build
// folders). Wine itself may end a process abnormally after its main function
// has returned; the verdict file, written last, tells what the driver found.
#include <windows.h>
// After windows.h, whose types it uses.
#include <tlhelp32.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "harness.h"
#include "scenario.h"

namespace wine_e2e {
namespace {

constexpr int kSkippedExitCode = 77;

// The expected texts are kept in UTF-8 and compiled to Shift-JIS; their
// spellings from the code page's table prove that the compiler did so.
void CheckTextEncoding() {
  for (const expected::ShiftJisSpelling& s : expected::kShiftJisSpellings) {
    ExpectBytes(s.text, s.bytes, std::string("the driver's Shift-JIS text ") + s.name);
  }
}

// Whether this process runs in the scenario's locale, which the program it
// starts shares; a scenario run in another would look for other texts.
bool InLocale(const Locale& locale) {
  const UINT codePage = GetACP();
  const LANGID language = GetUserDefaultUILanguage();
  const bool ok = codePage == locale.codePage && language == locale.uiLanguage;
  Expect(ok, std::string("the locale ") + locale.name + ": ANSI code page " +
                 std::to_string(codePage) + ", user interface language " + Hex(language) +
                 (ok ? ""
                     : " (expected " + std::to_string(locale.codePage) + " and " +
                           Hex(locale.uiLanguage) + ": session.sh scenario --locale " +
                           locale.name + ")"));
  return ok;
}

// Seconds since 1970, to set the driver's own times beside its session's.
double WallClock() {
  FILETIME now;
  GetSystemTimePreciseAsFileTime(&now);
  const ULONGLONG ticks = (static_cast<ULONGLONG>(now.dwHighDateTime) << 32) | now.dwLowDateTime;
  return static_cast<double>(ticks - 116444736000000000ULL) / 1e7;
}

// Written whole or not at all: whoever waits for it never reads half a word.
void WriteVerdict(const std::string& path, const std::string& verdict) {
  const std::string part = path + ".part";
  WriteWholeFile(part, verdict + "\n");
  if (!MoveFileExA(part.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING)) {
    throw Fatal{"cannot write the verdict " + path};
  }
}

// Ends the programs under test that an earlier driver left running when it
// did not finish: the session's prefix holds no other tobrino.exe.
void EndLeftoverPrograms() {
  const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return;
  PROCESSENTRY32 entry{};
  entry.dwSize = sizeof entry;
  for (BOOL more = Process32First(snapshot, &entry); more; more = Process32Next(snapshot, &entry)) {
    if (lstrcmpiA(entry.szExeFile, "tobrino.exe") != 0) continue;
    const HANDLE process = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, entry.th32ProcessID);
    if (!process) continue;
    TerminateProcess(process, 99);
    WaitForSingleObject(process, 10000);
    CloseHandle(process);
    Note("ended tobrino.exe " + std::to_string(entry.th32ProcessID) +
         ", left running by a driver that did not finish");
  }
  CloseHandle(snapshot);
}

bool SetRegistryText(const wchar_t* key, const wchar_t* name, const wchar_t* value) {
  HKEY opened = nullptr;
  if (RegCreateKeyExW(HKEY_CURRENT_USER, key, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &opened,
                      nullptr) != ERROR_SUCCESS) {
    return false;
  }
  const DWORD bytes = static_cast<DWORD>((wcslen(value) + 1) * sizeof(wchar_t));
  const bool ok = RegSetValueExW(opened, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value),
                                 bytes) == ERROR_SUCCESS;
  RegCloseKey(opened);
  return ok;
}

// The prefix's settings, read by every program started after them.
std::string SetUpPrefix() {
  // There is no window manager: windows that Wine leaves to one would wait
  // for it in vain (two seconds at every hide).
  if (!SetRegistryText(L"Software\\Wine\\X11 Driver", L"Managed", L"N")) {
    return "cannot set the X11 driver's Managed";
  }
  // Japanese Windows has the program's UI font (the scenarios of a system
  // without it take it away while they run), and the one of the message
  // boxes, captions and dialogs (MS Shell Dlg stands for MS UI Gothic there);
  // both are proportional Gothics, as IPA's is.
  if (!UiFace::Map(true) ||
      !SetRegistryText(L"Software\\Wine\\Fonts\\Replacements", L"MS UI Gothic", L"IPAPGothic")) {
    return "cannot set the replacement of a font";
  }
  return "";
}

// The face that a font of this face name is realised in, and whether its
// letters have widths of their own.
struct RealisedFont {
  std::wstring face;
  bool proportional = false;
};

RealisedFont Realise(HDC dc, const wchar_t* face, BYTE charset) {
  const HFONT font =
      CreateFontW(12, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, charset, OUT_DEFAULT_PRECIS,
                  CLIP_DEFAULT_PRECIS, PROOF_QUALITY, FF_MODERN | FIXED_PITCH, face);
  const HGDIOBJ old = SelectObject(dc, font);
  wchar_t name[LF_FACESIZE] = {};
  GetTextFaceW(dc, LF_FACESIZE, name);
  SIZE narrow{};
  SIZE wide{};
  GetTextExtentPoint32W(dc, L"iiii", 4, &narrow);
  GetTextExtentPoint32W(dc, L"WWWW", 4, &wide);
  SelectObject(dc, old);
  DeleteObject(font);
  return {name, narrow.cx < wide.cx};
}

// What the windows are drawn with must be there, or the pictures would not
// show the program as Windows does: the program's UI font as a proportional
// Gothic, and Marlett, which draws the caption buttons. A process sees the
// replacement of a font only when it was set before the process started.
void CheckFonts() {
  const HDC dc = GetDC(nullptr);
  const RealisedFont ui = Realise(dc, L"ＭＳ Ｐゴシック", SHIFTJIS_CHARSET);
  const RealisedFont marlett = Realise(dc, L"Marlett", SYMBOL_CHARSET);
  ReleaseDC(nullptr, dc);
  Expect(ui.face == L"ＭＳ Ｐゴシック" && ui.proportional,
         "the UI font is realised under its name with letters of their own widths (IPAPGothic, "
         "fonts-ipafont-gothic)");
  Expect(marlett.face == L"Marlett", "Wine's font Marlett is there (fonts-wine)");
}

// Brings up the window system of a fresh prefix (the desktop, the fonts) with
// a window and a Japanese text of its own, so that the first scenario does not
// wait for that.
std::string WarmUp() {
  const HWND window =
      CreateWindowExA(0, "STATIC", expected::kAbortButton, WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0,
                      200, 100, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
  if (!window) return "no window could be shown (error " + std::to_string(GetLastError()) + ")";
  const HFONT font =
      CreateFontA(12, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, SHIFTJIS_CHARSET, OUT_DEFAULT_PRECIS,
                  CLIP_DEFAULT_PRECIS, PROOF_QUALITY, FF_MODERN | FIXED_PITCH, expected::kFontFace);
  SendMessageA(window, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
  UpdateWindow(window);
  MSG message;
  while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&message);
  DestroyWindow(window);
  DeleteObject(font);
  return "";
}

// Sets up the prefix, warms it up, gives the verdict, and then keeps the
// session's desktop in use until the session ends. Without a process on it
// the desktop closes between two scenarios, and the next program starts a new
// desktop process, which would inherit that program's output.
int Hold(const std::string& verdict) {
  std::string problem = SetUpPrefix();
  if (problem.empty()) problem = WarmUp();
  const HWND window = problem.empty()
                          ? CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr,
                                            GetModuleHandleA(nullptr), nullptr)
                          : nullptr;
  if (problem.empty() && !window) problem = "no window to hold the desktop";
  WriteVerdict(verdict, problem.empty() ? "ready" : "failed: " + problem);
  if (!problem.empty()) return 1;
  MSG message;
  while (GetMessageA(&message, nullptr, 0, 0) > 0) DispatchMessageA(&message);
  return 0;
}

int RunScenarios(int argc, char** argv) {
  Session& session = CurrentSession();
  session.folder = argv[2];
  session.program = argv[3];
  std::vector<std::string> names;
  std::string verdict;
  for (int i = 4; i < argc; ++i) {
    if (std::strcmp(argv[i], "--shots") == 0 && i + 1 < argc) {
      session.shots = argv[++i];
    } else if (std::strcmp(argv[i], "--verdict") == 0 && i + 1 < argc) {
      verdict = argv[++i];
    } else {
      names.push_back(argv[i]);
    }
  }
  std::printf("driver starts at %.2f\n", WallClock());
  std::printf("== checks of the driver itself\n");
  CheckTextEncoding();
  // A driver that did not finish may have left the UI face taken away.
  if (!UiFace::Mapped()) {
    Note("the UI face was not mapped; it is again");
    UiFace::Map(true);
  }
  CheckFonts();
  EndLeftoverPrograms();
  if (FailureCount() > 0) {
    if (!verdict.empty()) WriteVerdict(verdict, "failed");
    return 1;
  }

  int passed = 0;
  int failed = 0;
  int skipped = 0;
  for (const std::string& name : names) {
    const ScenarioEntry* entry = nullptr;
    for (const ScenarioEntry& e : Scenarios()) {
      if (name == e.name) entry = &e;
    }
    std::printf("== scenario %s\n", name.c_str());
    std::fflush(stdout);
    const int before = FailureCount();
    bool skip = false;
    if (!entry) {
      Expect(false, "no scenario of that name");
    } else if (InLocale(*entry->locale)) {
      session.scenario = name;
      try {
        const UiFace face(entry->locale->uiFace);
        entry->run();
      } catch (const Fatal& fatal) {
        Expect(false, "scenario stopped: " + fatal.what);
      } catch (const Skipped& reason) {
        std::printf("== SKIPPED %s: %s\n", name.c_str(), reason.why.c_str());
        skip = true;
      }
    }
    const bool ok = FailureCount() == before;
    if (skip && ok) {
      ++skipped;
      continue;
    }
    std::printf("== %s %s\n", ok ? "PASSED" : "FAILED", name.c_str());
    (ok ? passed : failed) += 1;
  }
  std::printf("driver ends at %.2f\n", WallClock());
  std::printf("%d passed, %d failed, %d skipped\n", passed, failed, skipped);
  // 77: every scenario asked for was skipped (CTest's skip code here).
  const int code = failed == 0 && passed == 0 && skipped > 0 ? kSkippedExitCode
                   : failed == 0 && passed > 0               ? 0
                                                             : 1;
  if (!verdict.empty()) {
    WriteVerdict(verdict, code == 0 ? "passed" : code == kSkippedExitCode ? "skipped" : "failed");
  }
  return code;
}

}  // namespace
}  // namespace wine_e2e

int main(int argc, char** argv) {
  using namespace wine_e2e;
  std::setvbuf(stdout, nullptr, _IONBF, 0);
  const std::string command = argc > 1 ? argv[1] : "";
  try {
    if (command == "hold" && argc == 3) return Hold(argv[2]);
    if (command == "run" && argc >= 5) return RunScenarios(argc, argv);
    if (command == "list" && argc == 2) {
      for (const ScenarioEntry& e : Scenarios()) std::printf("%s %s\n", e.name, e.locale->name);
      return 0;
    }
  } catch (const Fatal& fatal) {
    std::printf("driver: %s\n", fatal.what.c_str());
    return 1;
  }
  std::printf(
      "usage: driver hold VERDICT\n"
      "       driver run SESSION PROGRAM [--shots FOLDER] [--verdict FILE] SCENARIO...\n"
      "       driver list\n");
  return 2;
}
