// Settings mode end to end: the settings window and its controls, the start-up
// show value, au.ini read into the checkboxes and written by OK and Apply,
// closing without saving, commands that do nothing, and a settings file that
// cannot be written.
#include <cstdio>
#include <vector>

#include "box_styles.h"
#include "settings_window.h"

namespace wine_e2e {
namespace {

using namespace settings_id;

// An au.ini with other sections, comments (one in Shift-JIS), a key of its
// own in [Parameters], blanks and an empty line: everything but the three
// values must stay as it is.
constexpr char kRichIniHead[] =
    "; Tobrino の設定\r\n"
    "[Other]\r\n"
    "WarnOverWrite=1\r\n"
    "Name = a value with blanks  \r\n"
    "\r\n"
    "[Parameters]\r\n";
constexpr char kRichIniTail[] =
    "[Last]\r\n"
    "Key=1\r\n";
std::string RichIni(const char* warn, const char* message, const char* mono) {
  return std::string(kRichIniHead) + "WarnOverWrite=" + warn + "\r\n; inside the section\r\n" +
         "Extra=kept\r\n" + "Message=" + message + "\r\n" + "ConvertToMono=" + mono + "\r\n" +
         kRichIniTail;
}

// ---------------------------------------------------------------------------

// The window as the platform shows it: class, title, styles, size, place, the
// seven controls and their Tab order.
SCENARIO(settings_window) {
  const Scratch scratch(ScratchFolder("facts"), Flags{0, 1, 0});
  const std::optional<std::string> ini = IniOf(scratch);
  Program program(scratch.exe(), "");
  const HWND window = WaitSettingsWindow(program);

  ExpectBytes(ClassOf(window), "AuSet", "class");
  ExpectBytes(TitleOf(window), expected::kWindowTitle, "title");
  ExpectEq(GetClassLongA(window, GCL_STYLE), CS_HREDRAW | CS_VREDRAW, "class style");
  const DWORD style = static_cast<DWORD>(GetWindowLongA(window, GWL_STYLE));
  // The platform adds WS_CLIPSIBLINGS to every top-level window; it is shown.
  const DWORD added = WS_CLIPSIBLINGS | WS_VISIBLE;
  ExpectEq(style & ~added, 0x00CA0000, "style without the platform's bits (" + Hex(style) + ")");
  Expect((style & WS_VISIBLE) != 0 && !IsIconic(window) && !IsZoomed(window),
         "shown normally: visible, neither minimised nor maximised");
  const DWORD exStyle = static_cast<DWORD>(GetWindowLongA(window, GWL_EXSTYLE));
  ExpectEq(exStyle & ~WS_EX_WINDOWEDGE, 0,
           "no extended style but the caption's edge (" + Hex(exStyle) + ")");
  ExpectCentred(window, 326, 240, "");

  // In creation order.
  const std::vector<ControlSpec> children = {
      {kWarnOverWrite,
       "BUTTON",
       expected::kWarnOverWriteBox,
       0x50010003,
       {72, 16, 72 + 250, 16 + 25}},
      {kMessage, "BUTTON", expected::kMessageBox, 0x50010003, {72, 48, 72 + 250, 48 + 25}},
      {kConvertToMono,
       "BUTTON",
       expected::kConvertToMonoBox,
       0x50010003,
       {72, 80, 72 + 250, 80 + 25}},
      {kVersion, "BUTTON", expected::kVersionButton, 0x50010000, {80, 128, 80 + 169, 128 + 25}},
      {kOk, "BUTTON", expected::kOkButton, 0x50010000, {16, 176, 16 + 89, 176 + 25}},
      {kCancel, "BUTTON", expected::kCancelButton, 0x50010000, {120, 176, 120 + 89, 176 + 25}},
      {kApply, "BUTTON", expected::kApplyButton, 0x58010000, {224, 176, 224 + 89, 176 + 25}},
  };
  const std::vector<HWND> handles = ExpectControls(window, children, "control");

  // The class's background brush: the client area where no control is.
  const COLORREF menu = GetSysColor(COLOR_MENU);
  const std::uint32_t menuColour =
      (GetRValue(menu) << 16) | (GetGValue(menu) << 8) | GetBValue(menu);
  POINT spot{8, 8};
  ClientToScreen(window, &spot);
  const std::uint32_t shown = CaptureScreen({spot.x, spot.y, spot.x + 1, spot.y + 1}).At(0, 0);
  ExpectEq(shown, menuColour,
           "the client area in the system colour COLOR_MENU (" + Hex(shown) + ")");
  ExpectChecks(window, {0, 1, 0}, "loaded from au.ini");
  ExpectApply(window, false, "at start");
  Shot("settings-window", window);

  // Tab order: a click on the first box gives it the focus and enables Apply;
  // then each Tab moves on in creation order, round to the first box again.
  Click(window, kWarnOverWrite);
  ExpectApply(window, true, "after a click on a box");
  Expect(FocusOf(window) == handles[0], "the clicked box has the focus");
  for (std::size_t i = 0; i < handles.size(); ++i) {
    const HWND next = handles[(i + 1) % handles.size()];
    Expect(GetNextDlgTabItem(window, handles[i], FALSE) == next,
           "the tab stop after " + std::to_string(children[i].id) + " is " +
               std::to_string(GetDlgCtrlID(GetNextDlgTabItem(window, handles[i], FALSE))));
  }
  for (std::size_t i = 1; i <= handles.size(); ++i) {
    const HWND next = handles[i % handles.size()];
    PostKeyDown(window, VK_TAB);
    const std::string what =
        "Tab " + std::to_string(i) + " moves the focus to " + std::to_string(GetDlgCtrlID(next));
    bool moved = true;
    try {
      WaitUntil([&] { return FocusOf(window) == next; }, what, 10000);
    } catch (const Fatal&) {
      moved = false;
    }
    Expect(
        moved,
        what + (moved ? "" : " (it is on " + std::to_string(GetDlgCtrlID(FocusOf(window))) + ")"));
    if (!moved) break;
  }
  CancelSettings(program, window, "after the Tab keys");
  ExpectIni(scratch, ini, "nothing saved");
}

// The start-up show value is the one given to the window: minimised, hidden,
// or normal when none is given.
SCENARIO(settings_show_value) {
  struct Case {
    const char* name;
    std::optional<WORD> show;
    bool iconic;
    bool visible;
  };
  const Case cases[] = {
      {"none_given", std::nullopt, false, true},
      {"show_normal", SW_SHOWNORMAL, false, true},
      {"minimised_not_active", SW_SHOWMINNOACTIVE, true, true},
      {"minimised", SW_SHOWMINIMIZED, true, true},
      {"hidden", SW_HIDE, false, false},
  };
  for (const Case& c : cases) {
    std::printf("-- %s\n", c.name);
    const Scratch scratch(ScratchFolder(c.name), Flags{1, 0, 1});
    const std::optional<std::string> ini = IniOf(scratch);
    Program program(scratch.exe(), "", c.show);
    const HWND window = WaitSettingsWindow(program, false);
    Expect((IsIconic(window) != FALSE) == c.iconic,
           std::string(c.name) + (c.iconic ? ": minimised" : ": not minimised"));
    Expect((IsWindowVisible(window) != FALSE) == c.visible,
           std::string(c.name) + (c.visible ? ": visible" : ": hidden"));
    if (!c.iconic && c.visible) {
      const RECT r = WindowRect(window);
      Expect(r.right - r.left == 326 && r.bottom - r.top == 240, std::string(c.name) + ": 326x240");
    }
    ExpectChecks(window, {1, 0, 1}, c.name);
    CancelSettings(program, window, c.name);
    ExpectIni(scratch, ini, std::string(c.name) + ": nothing saved");
  }
}

// au.ini read into the boxes as the conversion reads it: on for a value above
// 0, off for any other value, on when the key, the section or the file is
// missing (or the value empty), as the conversion then goes by.
SCENARIO(settings_loading) {
  struct Case {
    const char* name;
    std::optional<std::string> ini;
    Checks checks;
  };
  const Case cases[] = {
      {"no_file", std::nullopt, {1, 1, 1}},
      {"one_two_zero",
       "[Parameters]\r\nWarnOverWrite=1\r\nMessage=2\r\nConvertToMono=0\r\n",
       {1, 1, 0}},
      {"minus_one_text_empty",
       "[Parameters]\r\nWarnOverWrite=-1\r\nMessage=abc\r\nConvertToMono=\r\n",
       {0, 0, 1}},
      {"text_one_two",
       "[Parameters]\r\nWarnOverWrite=abc\r\nMessage=1\r\nConvertToMono=2\r\n",
       {0, 1, 1}},
      {"two_empty_one",
       "[Parameters]\r\nWarnOverWrite=2\r\nMessage=\r\nConvertToMono=0\r\n",
       {1, 1, 0}},
      {"names_in_other_case",
       "[PARAMETERS]\r\nwarnoverwrite=1\r\nMESSAGE=0\r\nConvertTOMono=1\r\n",
       {1, 0, 1}},
      {"keys_of_another_section",
       "[Other]\r\nWarnOverWrite=0\r\n[Parameters]\r\nMessage=0\r\n",
       {1, 0, 1}},
      {"no_section", "WarnOverWrite=0\r\nMessage=0\r\nConvertToMono=0\r\n", {1, 1, 1}},
  };
  for (const Case& c : cases) {
    std::printf("-- %s\n", c.name);
    const Scratch scratch(ScratchFolder(c.name), Flags{});
    SetIni(scratch, c.ini);
    Program program(scratch.exe(), "");
    const HWND window = WaitSettingsWindow(program);
    ExpectChecks(window, c.checks, c.name);
    ExpectApply(window, false, c.name);
    CancelSettings(program, window, c.name);
    ExpectIni(scratch, c.ini, std::string(c.name) + ": unchanged");
    ExpectOnlyProgramAndIni(scratch, c.ini.has_value(), c.name);
  }
}

// OK writes all three keys, changed or not, Apply enabled or not, and closes;
// every other byte of au.ini stays.
SCENARIO(settings_ok) {
  struct Case {
    const char* name;
    std::optional<std::string> before;
    std::vector<int> clicks;
    std::string after;
  };
  const Case cases[] = {
      // Without a file OK writes what the conversion goes by: every flag on.
      {"new_file_untouched", std::nullopt, {}, NewIniText({1, 1, 1})},
      {"new_file_after_clicks",
       std::nullopt,
       {kWarnOverWrite, kConvertToMono},
       NewIniText({0, 1, 0})},
      {"two_written_back_as_one",
       "[Parameters]\r\nWarnOverWrite=2\r\nMessage=0\r\nConvertToMono=1\r\n",
       {},
       "[Parameters]\r\nWarnOverWrite=1\r\nMessage=0\r\nConvertToMono=1\r\n"},
      {"other_lines_kept",
       RichIni("0", "1", "2"),
       {kWarnOverWrite, kMessage},
       RichIni("1", "0", "1")},
      {"last_line_without_line_end",
       "[Parameters]\r\nWarnOverWrite=1\r\nMessage=1\r\nConvertToMono=0",
       {kConvertToMono},
       "[Parameters]\r\nWarnOverWrite=1\r\nMessage=1\r\nConvertToMono=1"},
      {"box_clicked_twice", RichIni("1", "0", "1"), {kMessage, kMessage}, RichIni("1", "0", "1")},
  };
  for (const Case& c : cases) {
    std::printf("-- %s\n", c.name);
    const Scratch scratch(ScratchFolder(c.name), Flags{});
    SetIni(scratch, c.before);
    Program program(scratch.exe(), "");
    const HWND window = WaitSettingsWindow(program);
    for (const int id : c.clicks) Click(window, id);
    ExpectApply(window, !c.clicks.empty(), std::string(c.name) + ": before OK");
    ExpectIni(scratch, c.before, std::string(c.name) + ": the clicks wrote nothing");
    PostClick(window, kOk);
    ExpectClosed(program, window, std::string(c.name) + ": OK");
    ExpectIni(scratch, c.after, c.name);
    ExpectOnlyProgramAndIni(scratch, true, c.name);
  }
}

// Cancel, the close box and Alt+F4 close the window and write nothing, after
// every box has been clicked.
SCENARIO(settings_close_without_saving) {
  struct Case {
    const char* name;
    Closing way;
    bool withFile;
  };
  const Case cases[] = {
      {"cancel_no_file", Closing::kButton, false}, {"close_box_no_file", Closing::kCloseBox, false},
      {"alt_f4_no_file", Closing::kAltF4, false},  {"cancel", Closing::kButton, true},
      {"close_box", Closing::kCloseBox, true},     {"alt_f4", Closing::kAltF4, true},
  };
  const std::string before = RichIni("1", "0", "2");
  for (const Case& c : cases) {
    std::printf("-- %s\n", c.name);
    const Scratch scratch(ScratchFolder(c.name), Flags{});
    const std::optional<std::string> ini =
        c.withFile ? std::optional<std::string>(before) : std::nullopt;
    SetIni(scratch, ini);
    Program program(scratch.exe(), "");
    const HWND window = WaitSettingsWindow(program);
    for (const int id : kBoxIds) Click(window, id);
    ExpectChecks(window, c.withFile ? Checks{0, 1, 0} : Checks{0, 0, 0},
                 std::string(c.name) + ": every box toggled");
    PostClosing(window, c.way, kCancel);
    ExpectClosed(program, window, c.name);
    ExpectIni(scratch, ini, std::string(c.name) + ": nothing written");
    ExpectOnlyProgramAndIni(scratch, c.withFile, c.name);
  }
}

// Apply writes, disables itself and leaves the window open; each box's click
// enables it again, also two clicks that bring a box back; Cancel afterwards
// keeps what Apply wrote.
SCENARIO(settings_apply) {
  const Scratch scratch(ScratchFolder("run"), Flags{});
  SetIni(scratch, RichIni("0", "1", "2"));
  Program program(scratch.exe(), "");
  const HWND window = WaitSettingsWindow(program);
  ExpectApply(window, false, "at start");

  struct Step {
    std::vector<int> clicks;
    std::string after;  // au.ini after Apply
  };
  const Step steps[] = {
      {{kWarnOverWrite}, RichIni("1", "1", "1")},
      {{kMessage}, RichIni("1", "0", "1")},
      {{kConvertToMono}, RichIni("1", "0", "0")},
      {{kWarnOverWrite, kWarnOverWrite}, RichIni("1", "0", "0")},
  };
  std::optional<std::string> saved = IniOf(scratch);
  for (const Step& s : steps) {
    std::string what = "click";
    for (const int id : s.clicks) {
      what += ' ';
      what += std::to_string(id);
    }
    for (const int id : s.clicks) Click(window, id);
    ExpectApply(window, true, what);
    ExpectIni(scratch, saved, what + ": nothing written yet");
    Click(window, kApply);
    ExpectApply(window, false, what + ", Apply");
    ExpectIni(scratch, s.after, what + ", Apply");
    Expect(IsWindowVisible(window) && IsWindowEnabled(window),
           what + ", Apply: the window stays open");
    saved = s.after;
  }

  // Apply writes all three keys, whatever au.ini holds by then: the file is
  // removed behind the window's back and made again.
  DeleteFileA(scratch.Path("au.ini").c_str());
  Click(window, kMessage);
  Click(window, kMessage);
  Click(window, kApply);
  ExpectIni(scratch, NewIniText({1, 0, 0}), "a box clicked twice, Apply, with au.ini removed");
  ExpectApply(window, false, "after that Apply");

  // A change after the last Apply is lost by Cancel.
  Click(window, kConvertToMono);
  CancelSettings(program, window, "a change after Apply");
  ExpectIni(scratch, NewIniText({1, 0, 0}), "the values of the last Apply");
  ExpectOnlyProgramAndIni(scratch, true, "the end");
}

// Commands that are not the window's do nothing: identifiers beside its own
// and beside the dialog keys' (keys_scenarios.cpp), and keys that are no
// command, Home and End, as they reach the window.
SCENARIO(settings_commands_without_effect) {
  const Scratch scratch(ScratchFolder("run"), Flags{1, 0, 1});
  const std::optional<std::string> ini = IniOf(scratch);
  Program program(scratch.exe(), "");
  const HWND window = WaitSettingsWindow(program);
  for (const bool applyEnabled : {false, true}) {
    const std::string state = applyEnabled ? "Apply enabled" : "Apply disabled";
    if (applyEnabled) Click(window, kMessage);
    const Checks checks = ReadChecks(window);
    for (const int id : {3, 2000, 2008}) {
      Tell(window, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0);
    }
    // Keys go through the message loop's dialog handling. A Tab posted after
    // them moves the focus once they have been handled.
    const HWND focus = FocusOf(window);
    PostKeyDown(window, VK_HOME);
    PostKeyDown(window, VK_END);
    PostKeyDown(window, VK_TAB);
    try {
      WaitUntil([&] { return !IsWindow(window) || FocusOf(window) != focus; },
                "the Tab posted after Home and End to move the focus", 10000);
    } catch (const Fatal& fatal) {
      Expect(false, fatal.what);
    }
    Require(Answers(window), state +
                                 ": the window is still open after commands 3, 2000, "
                                 "2008, Home and End");
    Expect(IsWindowVisible(window) && IsWindowEnabled(window), state + ": visible and enabled");
    ExpectChecks(window, checks, state);
    ExpectApply(window, applyEnabled, state);
    ExpectIni(scratch, ini, state + ": nothing written");
  }
  CancelSettings(program, window, "the end");
  ExpectIni(scratch, ini, "nothing written");
}

// ---------------------------------------------------------------------------
// au.ini that cannot be written

// OK and Apply on a settings file that refuses the write: each tells so with
// IniPath, the access text, the system's reason for `error` and that nothing
// was saved, owned by the window; after OK the window stays open, after Apply
// the Apply button stays enabled; the file keeps its bytes.
void ExpectRefusedWrites(Program& program, HWND window, const Scratch& scratch,
                         const std::optional<std::string>& before, DWORD error) {
  const std::string text =
      WithSystemReason(scratch.Path("au.ini") + expected::kAccessSuffix, error) +
      expected::kNothingSavedSuffix;
  Click(window, kConvertToMono);
  const Checks checks = ReadChecks(window);
  for (const int button : {kApply, kOk, kApply}) {
    const std::string what = button == kOk ? "OK" : "Apply";
    PostClick(window, button);
    const HWND box = program.WaitMessageBox();
    ExpectMessageBox(ReadMessageBox(box), window, text, kFailureStyle, what + ": access message",
                     "the settings window");
    Expect(!IsWindowEnabled(window), what + ": the settings window waits for the message");
    PressButton(box, IDOK);
    WaitUntil([&] { return !IsWindow(window) || IsWindowEnabled(window); },
              "the settings window to take input again");
    Require(Answers(window) && IsWindowVisible(window), what + ": the window stays open");
    ExpectChecks(window, checks, what + ": the boxes are as they were");
    ExpectApply(window, true, what + ": Apply stays enabled");
    ExpectIni(scratch, before, what + ": au.ini keeps its bytes");
  }
  CancelSettings(program, window, "after the refused writes");
  ExpectIni(scratch, before, "au.ini keeps its bytes");
}

// A read-only au.ini: the program itself leaves it alone, so this holds also
// where the platform would let the file be written (root under Wine).
SCENARIO(settings_read_only_file) {
  const Scratch scratch(ScratchFolder("run"), Flags{});
  const std::string before = RichIni("1", "0", "2");
  SetIni(scratch, before);
  const std::string path = scratch.Path("au.ini");
  SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_READONLY);
  const HANDLE probe = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                   FILE_ATTRIBUTE_NORMAL, nullptr);
  if (probe != INVALID_HANDLE_VALUE) {
    CloseHandle(probe);
    Note("the platform lets the driver write the read-only au.ini (root under Wine)");
  }
  Program program(scratch.exe(), "");
  const HWND window = WaitSettingsWindow(program);
  ExpectChecks(window, {1, 0, 1}, "loaded from the read-only file");
  ExpectRefusedWrites(program, window, scratch, before, ERROR_ACCESS_DENIED);
  Expect((GetFileAttributesA(path.c_str()) & FILE_ATTRIBUTE_READONLY) != 0,
         "au.ini is still read-only");
  SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
  ExpectOnlyProgramAndIni(scratch, true, "no temporary file left");
}

// A full disk: the new au.ini cannot be written, the old one stays whole.
SCENARIO(settings_full_disk) {
  const Scratch scratch(FullDiskFolder("run"), Flags{0, 1, 1});
  const std::optional<std::string> before = IniOf(scratch);
  FillDisk(scratch.folder(), 0);
  Program program(scratch.exe(), "");
  const HWND window = WaitSettingsWindow(program);
  ExpectRefusedWrites(program, window, scratch, before, ERROR_DISK_FULL);
  scratch.ExpectFiles({kFillerName}, "no temporary file left");
  DeleteFileA(scratch.Path(kFillerName).c_str());
}

}  // namespace
}  // namespace wine_e2e
