// The windows from the keyboard, with keys pressed as a keyboard presses them
// (SendInput): Enter and Escape in the settings window and the About box, the
// focus given back after the About box, and Escape in the progress window.
#include <string>

#include "box_styles.h"
#include "settings_window.h"
#include "tests/wine/inputs.h"

namespace wine_e2e {
namespace {

using namespace settings_id;

constexpr int kStopButtonId = 10000;

void ExpectFocus(HWND window, int id, const std::string& what) {
  bool there = true;
  try {
    WaitUntil([&] { return FocusOf(window) == GetDlgItem(window, id); }, what, 5000);
  } catch (const Fatal&) {
    there = false;
  }
  const HWND focus = FocusOf(window);
  Expect(there, what + ": the focus on " + std::to_string(id) +
                    (there ? "" : " (it is on " + std::to_string(GetDlgCtrlID(focus)) + ")"));
}

// The About box that Enter on the focused version button opens.
HWND AboutByEnter(Program& program, HWND settings) {
  PressKeys(settings, {VK_RETURN});
  return WaitAbout(program, "the About box after Enter on the version button");
}

// ---------------------------------------------------------------------------

// Enter is OK (saved), Escape Cancel (nothing saved), Enter on a focused push
// button presses that one; the first box has the focus from the start.
SCENARIO(settings_keys) {
  const Scratch scratch(ScratchFolder("run"), Flags{0, 1, 0});
  const std::optional<std::string> ini = IniOf(scratch);
  {
    Program program(scratch.exe(), "");
    const HWND window = WaitSettingsWindow(program);
    ExpectFocus(window, kWarnOverWrite, "at start");
    PressKeys(window, {VK_SPACE});
    WaitUntil([&] { return ReadChecks(window)[0] == BST_CHECKED; }, "Space to check the box");
    ExpectApply(window, true, "after Space");
    PressKeys(window, {VK_ESCAPE});
    ExpectClosed(program, window, "Escape");
    ExpectIni(scratch, ini, "Escape: nothing saved");
  }
  {
    Program program(scratch.exe(), "");
    const HWND window = WaitSettingsWindow(program);
    PressKeys(window, {VK_SPACE, VK_RETURN});
    ExpectClosed(program, window, "Enter on a box");
    ExpectIni(scratch, NewIniText({1, 1, 0}), "Enter on a box is OK: saved");
  }
  {
    // Tab to Cancel: Enter presses it, not OK.
    Program program(scratch.exe(), "");
    const HWND window = WaitSettingsWindow(program);
    PressKeys(window, {VK_SPACE, VK_TAB, VK_TAB, VK_TAB, VK_TAB, VK_TAB});
    ExpectFocus(window, kCancel, "after five Tabs");
    PressKeys(window, {VK_RETURN});
    ExpectClosed(program, window, "Enter on Cancel");
    ExpectIni(scratch, NewIniText({1, 1, 0}), "Enter on Cancel: nothing saved");
  }
  {
    // Tab to Apply after a change: Enter applies, and the window stays.
    Program program(scratch.exe(), "");
    const HWND window = WaitSettingsWindow(program);
    PressKeys(window, {VK_TAB, VK_SPACE, VK_TAB, VK_TAB, VK_TAB, VK_TAB, VK_TAB});
    ExpectFocus(window, kApply, "after six Tabs");
    PressKeys(window, {VK_RETURN});
    WaitUntil(
        [&] {
          return IniOf(scratch) == NewIniText({1, 0, 0});
        },
        "Enter on Apply to save", 10000);
    ExpectApply(window, false, "after Enter on Apply");
    Expect(Answers(window) && IsWindowVisible(window), "Enter on Apply: the window stays");
    CancelSettings(program, window, "the end");
  }
}

// The About box ends on Enter and on Escape; each time the focus comes back
// to the version button that opened it.
SCENARIO(about_keys) {
  const Scratch scratch(ScratchFolder("run"), Flags{1, 0, 1});
  const std::optional<std::string> ini = IniOf(scratch);
  Program program(scratch.exe(), "");
  const HWND settings = WaitSettingsWindow(program);
  PressKeys(settings, {VK_TAB, VK_TAB, VK_TAB});
  ExpectFocus(settings, kVersion, "after three Tabs");
  for (const WORD key : {VK_RETURN, VK_ESCAPE, VK_RETURN}) {
    const std::string name = key == VK_RETURN ? "Enter" : "Escape";
    const HWND about = AboutByEnter(program, settings);
    ExpectFocus(about, kAboutOk, name + ": the About box's OK button");
    PressKeys(about, {key});
    WaitUntil([&] { return !IsWindow(about); }, name + " to end the About box", 10000);
    WaitUntil([&] { return IsWindowEnabled(settings) != FALSE; },
              "the settings window to take input again");
    ExpectFocus(settings, kVersion, name + ": back on the version button");
  }
  ExpectChecks(settings, {1, 0, 1}, "after the About boxes");
  ExpectApply(settings, false, "after the About boxes");
  CancelSettings(program, settings, "the end");
  ExpectIni(scratch, ini, "nothing saved");
}

// In the progress window the Stop button has the focus: Escape asks whether
// to stop, and so does Enter on the button; No goes on, Yes stops.
SCENARIO(progress_keys) {
  for (const WORD key : {VK_ESCAPE, VK_RETURN}) {
    const std::string name = key == VK_ESCAPE ? "Escape" : "Enter";
    std::printf("-- %s\n", name.c_str());
    const Scratch scratch(ScratchFolder(key == VK_ESCAPE ? "escape" : "enter"), Flags{1, 1, 1});
    scratch.PutInput(kSlowInput, "voice.wav");
    Program program(scratch.exe(), scratch.Path("voice.wav"), Program::OneProcessor{});
    const HWND progress = program.WaitProgressWindow();
    ExpectFocus(progress, kStopButtonId, name + ": the Stop button");
    for (const int answer : {IDNO, IDYES}) {
      // The run clears a request made before it starts: the key is pressed
      // until it asks.
      const HWND box = WaitFor<HWND>(
          [&]() -> std::optional<HWND> {
            for (const HWND w : program.TopWindows()) {
              if (IsMessageBox(w)) return w;
            }
            if (program.Exited()) throw Fatal{"the program exited without asking"};
            PressKeys(progress, {key});
            Sleep(100);
            return std::nullopt;
          },
          "the abort question after " + name);
      ExpectMessageBox(ReadMessageBox(box), progress, expected::kAbortQuestion, kQuestionStyle,
                       name + ": the abort question");
      PressButton(box, answer);
      if (answer == IDNO) ExpectFocus(progress, kStopButtonId, name + ": after No");
    }
    ExpectQuietExit(program, progress, true, name + ": after Yes", 1);
    scratch.ExpectFiles({"voice.wav"}, name + ": nothing written");
  }
}

}  // namespace
}  // namespace wine_e2e
