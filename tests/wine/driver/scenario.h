// The frame of a scenario: registration, the session it runs in, a scratch
// folder with its own copy of the program and au.ini, the reference outputs,
// and the checks that many scenarios share.
//
// A scenario is a function declared with SCENARIO(name), or with
// SCENARIO_IN(name, locale) when it runs in a locale other than the Japanese
// one; the test list reads these names from the sources, so a new scenario
// needs nothing else.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "harness.h"

namespace wine_e2e {

// The locale of the system a scenario runs on: the session starts the
// driver's Wine under it (session.sh scenario --locale NAME), which gives the
// driver and the program it starts their ANSI code page (from LC_CTYPE) and
// their user interface language (from LC_MESSAGES). The driver checks both
// before the scenario runs.
struct Locale {
  const char* name;  // as session.sh knows it
  UINT codePage;
  LANGID uiLanguage;
  // The system has the program's UI face, "ＭＳ Ｐゴシック": a Japanese one,
  // or one with Japanese fonts; the programs that a scenario starts find it
  // only then (UiFace).
  bool uiFace;
};
namespace locale {
// A Japanese system, where every scenario runs unless it says otherwise.
inline constexpr Locale japanese{"japanese", 932, 0x0411, true};
// An English system: code page 1252, the English user interface, no
// Japanese font.
inline constexpr Locale english{"english", 1252, 0x0409, false};
// A Japanese user interface on a code page without Japanese.
inline constexpr Locale japanese_on_1252{"japanese_on_1252", 1252, 0x0411, true};
// An English user interface on the Japanese code page.
inline constexpr Locale english_on_932{"english_on_932", 932, 0x0409, true};
}  // namespace locale

// The UI face mapped to IPA's Gothic in the session's prefix (a Japanese
// system's font), or not mapped (a system without it), for the programs
// started while this lives; a process reads the mapping once, when it
// starts. Ended, the mapping is as before.
class UiFace {
 public:
  explicit UiFace(bool mapped);
  ~UiFace();
  UiFace(const UiFace&) = delete;
  UiFace& operator=(const UiFace&) = delete;

  // Whether it is mapped now.
  static bool Mapped();
  // Maps it, or takes the mapping away; false when the prefix refuses.
  static bool Map(bool mapped);

 private:
  bool before_;
};

// The font that the program draws its controls in, 12 units high: the UI
// face where the system has it, else the system's message font.
HFONT ProgramUiFont(bool uiFace);

struct ScenarioEntry {
  const char* name;
  void (*run)();
  const Locale* locale;
};

std::vector<ScenarioEntry>& Scenarios();

struct RegisterScenario {
  RegisterScenario(const char* name, void (*run)(), const Locale* locale) {
    Scenarios().push_back({name, run, locale});
  }
};

#define SCENARIO_IN(name, localeName)                                                          \
  static void Scenario_##name();                                                               \
  static const ::wine_e2e::RegisterScenario kScenario_##name(#name, Scenario_##name,           \
                                                             &::wine_e2e::locale::localeName); \
  static void Scenario_##name()
#define SCENARIO(name) SCENARIO_IN(name, japanese)

// Where the session keeps its inputs and references, and the program under
// test. Set once by main.
struct Session {
  std::string folder;    // Windows path of the session folder
  std::string program;   // Windows path of the built tobrino.exe
  std::string shots;     // folder for screenshots; empty: none are taken
  std::string scenario;  // the scenario running now
};
Session& CurrentSession();

// The three settings of au.ini, and StandardMuLaw, written only when set.
struct Flags {
  int warnOverWrite = 1;
  int message = 1;
  int convertToMono = 1;
  int standardMuLaw = -1;  // -1: no such line
};

// A folder of its own for one run: a copy of tobrino.exe and an au.ini with
// the given flags, nothing else. It is removed again when no check failed
// while it existed, and kept for a look otherwise.
class Scratch {
 public:
  Scratch(const std::string& folder, const Flags& flags);
  ~Scratch();
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;
  const std::string& folder() const { return folder_; }
  const std::string& exe() const { return exe_; }
  std::string Path(const std::string& name) const { return folder_ + "\\" + name; }
  // Copies the session's input `input` (inputs.cpp) to `name` in the folder.
  void PutInput(const std::string& input, const std::string& name) const;
  void Put(const std::string& name, const std::string& bytes) const;
  // Expects exactly these files in the folder, besides tobrino.exe and au.ini.
  void ExpectFiles(std::vector<std::string> names, const std::string& what) const;

 private:
  std::string folder_;
  std::string exe_;
  int failuresBefore_;
};

// The scratch folder for a scenario's case: C:\tobrino-tests\<scenario>\<name>,
// with hyphens for underscores.
std::string ScratchFolder(const std::string& name);

// A scratch folder on the session's small file system, which the scenario may
// fill: <session>\full\<scenario>-<name>, anything else there removed first.
// Skips the scenario when the session has no such file system (it takes root
// to mount one).
std::string FullDiskFolder(const std::string& name);
// Fills the file system of `folder` with the file kFillerName in it, so that
// exactly `room` bytes stay free (a multiple of its 4096-byte pages).
inline constexpr char kFillerName[] = "filler";
void FillDisk(const std::string& folder, std::uint64_t room);
// The free bytes on the file system of `folder`.
std::uint64_t FreeBytes(const std::string& folder);

// The native command's output for `input` with ConvertToMono `mono` (and
// with StandardMuLaw=1 when `standard`).
std::string ReferencePath(const std::string& input, int mono, bool standard = false);
// Expects the file to hold exactly the reference's bytes.
void ExpectReference(const std::string& path, const std::string& input, int mono,
                     const std::string& what, bool standard = false);
// Expects the file to hold exactly `bytes`.
void ExpectFileBytes(const std::string& path, const std::string& bytes, const std::string& what);

// Watches the program until it exits: no message box or dialog may appear;
// when `progressStaysVisible` the progress window may not be hidden (else
// `progress` may be null). Checks the exit code: 0 when every file was
// written or kept at the user's request, else 1.
void ExpectQuietExit(Program& program, HWND progress, bool progressStaysVisible,
                     const std::string& what, int exitCode = 0);

// The finish message: shown only after the progress window is hidden; then
// the program ends with `exitCode`. With `shot`, its picture is taken under
// that name.
void ExpectFinishMessage(Program& program, HWND progress, const std::string& what,
                         const std::string& shot = "", int exitCode = 0);

// `text` and, on a line of its own, the system's words for `error`, as the
// program adds them to a failure's message.
std::string WithSystemReason(const std::string& text, DWORD error);
// The system's words for `error` as UTF-16, whatever the code page.
std::wstring WideSystemReason(DWORD error);

// Expects the window's outer size and its place in the middle of the desktop.
void ExpectCentred(HWND window, int width, int height, const std::string& what);

// Saves a picture of the window as <shots>\<name>.bmp when screenshots are
// wanted.
void Shot(const std::string& name, HWND window);

// The progress bar as read from the screen.
struct BarReading {
  bool valid = false;
  int width = 0;        // ProgressWidth: the x just past the bar's right edge
  std::string problem;  // why it is not a valid bar
};
// Reads the bar inside the progress frame: black outline, blue inside, from
// the frame's left edge to its width.
BarReading ReadBar(HWND frame);
// The widths that the run gives the bar for an input, in the order it sets
// them: the start, every milestone, 80 % and 100 %.
std::vector<int> BarWidths(long long frames, long long channels, int right);

}  // namespace wine_e2e
