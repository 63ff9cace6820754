// The end-to-end test driver: a Win32 console program that runs under Wine,
// starts the real tobrino.exe and works it as a user would.
//
//   driver inputs SESSION              writes the inputs and the list of
//                                      references for the native command
//   driver run SESSION PROGRAM [--shots FOLDER] SCENARIO...
//                                      runs the scenarios; exit code 0 when
//                                      every check passed, 77 when every
//                                      scenario was skipped
//   driver warm-up                     brings up the window system
//   driver hold                        keeps the desktop in use, until killed
//   driver list                        prints the scenarios' names
//
// SESSION and PROGRAM are Windows paths (Z:\... for the build folders).
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "harness.h"
#include "inputs.h"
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
  ExpectEq(GetACP(), 932, "the ANSI code page");
}

// Seconds since 1970, to set the driver's own times beside its session's.
double WallClock() {
  FILETIME now;
  GetSystemTimePreciseAsFileTime(&now);
  const ULONGLONG ticks = (static_cast<ULONGLONG>(now.dwHighDateTime) << 32) | now.dwLowDateTime;
  return static_cast<double>(ticks - 116444736000000000ULL) / 1e7;
}

int WriteInputs(const std::string& session) {
  MakeEmptyFolder(session + "\\inputs");
  std::string list;
  for (const InputFile& input : MakeInputs()) {
    WriteWholeFile(session + "\\inputs\\" + input.name + ".wav", input.bytes);
    for (const int mono : input.referenceMono) {
      list += std::string(input.name) + " " + std::to_string(mono) + "\n";
    }
  }
  WriteWholeFile(session + "\\references.txt", list);
  return 0;
}

// Brings up the window system of a fresh prefix (the desktop, the fonts) with
// a window and a Japanese text of its own, so that the first scenario does not
// wait for that.
int WarmUp() {
  const HWND window =
      CreateWindowExA(0, "STATIC", expected::kAbortButton, WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0,
                      200, 100, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
  if (!window) return 1;
  const HFONT font =
      CreateFontA(12, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, SHIFTJIS_CHARSET, OUT_DEFAULT_PRECIS,
                  CLIP_DEFAULT_PRECIS, PROOF_QUALITY, FF_MODERN | FIXED_PITCH, expected::kFontFace);
  SendMessageA(window, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
  UpdateWindow(window);
  MSG message;
  while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&message);
  DestroyWindow(window);
  DeleteObject(font);
  return 0;
}

// Keeps the session's desktop in use until the session ends. Without a
// process on it the desktop closes between two scenarios, and the next program
// starts a new desktop process, which would inherit that program's output.
int Hold() {
  const HWND window = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr,
                                      GetModuleHandleA(nullptr), nullptr);
  if (!window) return 1;
  MSG message;
  while (GetMessageA(&message, nullptr, 0, 0) > 0) DispatchMessageA(&message);
  return 0;
}

int RunScenarios(int argc, char** argv) {
  Session& session = CurrentSession();
  session.folder = argv[2];
  session.program = argv[3];
  std::vector<std::string> names;
  for (int i = 4; i < argc; ++i) {
    if (std::strcmp(argv[i], "--shots") == 0 && i + 1 < argc) {
      session.shots = argv[++i];
    } else {
      names.push_back(argv[i]);
    }
  }
  std::printf("driver starts at %.2f\n", WallClock());
  std::printf("== checks of the driver itself\n");
  CheckTextEncoding();
  if (FailureCount() > 0) return 1;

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
    } else {
      session.scenario = name;
      try {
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
  if (failed == 0 && passed == 0 && skipped > 0) return kSkippedExitCode;
  return failed == 0 && passed > 0 ? 0 : 1;
}

}  // namespace
}  // namespace wine_e2e

int main(int argc, char** argv) {
  using namespace wine_e2e;
  std::setvbuf(stdout, nullptr, _IONBF, 0);
  const std::string command = argc > 1 ? argv[1] : "";
  try {
    if (command == "inputs" && argc == 3) return WriteInputs(argv[2]);
    if (command == "warm-up" && argc == 2) return WarmUp();
    if (command == "hold" && argc == 2) return Hold();
    if (command == "run" && argc >= 5) return RunScenarios(argc, argv);
    if (command == "list" && argc == 2) {
      for (const ScenarioEntry& e : Scenarios()) std::printf("%s\n", e.name);
      return 0;
    }
  } catch (const Fatal& fatal) {
    std::printf("driver: %s\n", fatal.what.c_str());
    return 1;
  }
  std::printf(
      "usage: driver inputs SESSION\n"
      "       driver warm-up\n"
      "       driver hold\n"
      "       driver run SESSION PROGRAM [--shots FOLDER] SCENARIO...\n"
      "       driver list\n");
  return 2;
}
