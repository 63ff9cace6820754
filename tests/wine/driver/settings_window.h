// Working the settings window of tobrino.exe as a user would: its controls by
// identifier, the three checkboxes, clicks and keys, and the au.ini beside the
// program.
#pragma once

#include <windows.h>

#include <array>
#include <initializer_list>
#include <optional>
#include <string>

#include "scenario.h"

namespace wine_e2e {

// The settings window's controls, whose identifiers are also its commands.
namespace settings_id {
inline constexpr int kOk = 2001;
inline constexpr int kCancel = 2002;
inline constexpr int kApply = 2003;
inline constexpr int kWarnOverWrite = 2004;
inline constexpr int kMessage = 2005;
inline constexpr int kConvertToMono = 2006;
inline constexpr int kVersion = 2007;
}  // namespace settings_id

// The three checkboxes in the order of au.ini's keys, WarnOverWrite, Message,
// ConvertToMono.
inline constexpr int kBoxIds[3] = {settings_id::kWarnOverWrite, settings_id::kMessage,
                                   settings_id::kConvertToMono};

// The checkboxes' states, 1 checked and 0 clear, in that order.
using Checks = std::array<int, 3>;

// Sends a message to a window of the program and gives the reply. A window
// that does not answer within 10 s ends the scenario.
LRESULT SendTo(HWND window, UINT message, WPARAM wParam = 0, LPARAM lParam = 0);

// Sends a message whose reply does not matter: a window that ends on it is
// no error here.
void Tell(HWND window, UINT message, WPARAM wParam = 0, LPARAM lParam = 0);

// Whether the window is there and answers a message from its message loop.
bool Answers(HWND window);

// The settings window (class AuSet), once the program waits in its message
// loop; when `visible`, once it shows.
HWND WaitSettingsWindow(Program& program, bool visible = true);

// The control `id` of the window; its absence ends the scenario.
HWND ControlOf(HWND window, int id);

Checks ReadChecks(HWND window);
std::string Describe(const Checks& checks);  // e.g. "checked, clear, checked"
void ExpectChecks(HWND window, const Checks& expected, const std::string& what);
void ExpectApply(HWND window, bool enabled, const std::string& what);

// Clicks a button or checkbox (BM_CLICK) and waits until the program has
// handled the click, command included. Not for a command that opens a modal
// box or closes the window: PostClick those.
void Click(HWND window, int id);
void PostClick(HWND window, int id);

// Waits for the program to end without another box or dialog, with the exit
// code 0, and for the settings window to be gone.
void ExpectClosed(Program& program, HWND window, const std::string& what);
// Ends the program with the Cancel button, and expects it to end so.
void CancelSettings(Program& program, HWND window, const std::string& what);

// The keyboard focus of the window's thread.
HWND FocusOf(HWND window);
// A key pressed as the keyboard would give it: to the focused control, or to
// the window itself when nothing has the focus.
void PostKeyDown(HWND window, WPARAM key);
// Alt+F4, the same way.
void PostAltF4(HWND window);
// Keys pressed and let go on the keyboard, one after the other (SendInput),
// once `window` is the foreground window: they reach the thread that has the
// keyboard focus, in this order.
void PressKeys(HWND window, std::initializer_list<WORD> keys);

// How a user closes a window or dialog: with its button (OK, Cancel), the
// close box, or Alt+F4.
enum class Closing { kButton, kCloseBox, kAltF4 };
// Posts that to the window; kButton clicks its control `button`.
void PostClosing(HWND window, Closing way, int button);

// The About box, which the version button opens: its OK button.
inline constexpr int kAboutOk = 4000;
// Waits for the About box to show and gives it; `what` names the wait.
HWND WaitAbout(Program& program, const std::string& what);
// Opens the About box with the version button and gives it, once shown.
HWND OpenAbout(Program& program, HWND settings);
const char* ClosingName(Closing way);
// Ends the About box and waits until the settings window takes input again.
void EndAbout(HWND about, HWND settings, Closing ending, const std::string& what);

// au.ini beside the scratch folder's program: its bytes, absent when nullopt.
void SetIni(const Scratch& scratch, const std::optional<std::string>& content);
std::optional<std::string> IniOf(const Scratch& scratch);
void ExpectIni(const Scratch& scratch, const std::optional<std::string>& expected,
               const std::string& what);
// Expects only tobrino.exe and, when `withIni`, au.ini in the folder: no
// temporary file is left behind.
void ExpectOnlyProgramAndIni(const Scratch& scratch, bool withIni, const std::string& what);

// The bytes of a new au.ini holding these states: the section and the three
// keys in the order they are written, each line ended by CR LF.
std::string NewIniText(const Checks& checks);

}  // namespace wine_e2e
