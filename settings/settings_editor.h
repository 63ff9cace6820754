// What the settings editor does, apart from any window: loading the three
// flags, saving them, and the commands of its buttons and checkboxes. The
// settings window (Windows) and the terminal settings mode both run on it.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "conversion/run_settings.h"
#include "frontend/user_texts.h"
#include "settings_file/settings_store.h"

namespace tobrino {

// Control identifiers of the settings window, which are also its commands.
namespace settings_id {
inline constexpr int kOk = 2001;
inline constexpr int kCancel = 2002;
inline constexpr int kApply = 2003;
inline constexpr int kWarnOverWrite = 2004;
inline constexpr int kMessage = 2005;
inline constexpr int kConvertToMono = 2006;
inline constexpr int kVersion = 2007;
// The About box's OK button, whose identifier the box always ends with.
inline constexpr int kAboutOk = 4000;
}  // namespace settings_id

// The settings window's command for the command `id` it receives: Enter is
// the push button that has the focus (`focusedButton`, 0 for none), or OK
// where none has it; Escape is Cancel; any other stands for itself.
int SettingsCommandOf(int id, int focusedButton);

// Whether the About box's command `id` ends it: its OK button, Enter and
// Escape.
bool EndsAbout(int id);

// The editor as its commands need it: the window with its controls, or the
// terminal's screen.
class SettingsView {
 public:
  virtual ~SettingsView() = default;
  // The three checkboxes: true when checked.
  virtual RunSettings Checks() = 0;
  virtual void EnableApply(bool enabled) = 0;
  // Shows the About box; returns when it has been closed.
  virtual void ShowAbout() = 0;
  // Tells of a failed write: `text` with the exclamation icon, caption "Tobrino".
  virtual void ShowAccessFailure(const std::string& text) = 0;
  // Ends the editor without saving.
  virtual void Close() = 0;
};

// The checkboxes' states as the conversion reads au.ini: on above 0, a
// missing key on. A missing or unreadable file, or no IniPath, gives all on.
RunSettings LoadSettings(SettingsStore& store, const std::optional<std::string>& iniPath);

// Writes all three keys to au.ini, whether or not a value changed. False when
// the file cannot be written, with `reason`, where given, the system's words
// for why; it then keeps its previous content whole. An existing file that
// cannot be read is not written either: its other lines would be lost.
bool SaveSettings(SettingsStore& store, const std::optional<std::string>& iniPath,
                  const RunSettings& checks, std::string* reason = nullptr);

// The text that tells of a failed write: IniPath, a line feed and the access
// text, the system's `reason` on a line of its own where it gave one, and
// that nothing was saved; in the language and encoding of `texts`.
std::string AccessFailureText(const std::optional<std::string>& iniPath,
                              const UserTexts& texts = UserTexts(), const std::string& reason = "");

// Carries out the command `id`; false when `id` is not a command of the editor
// (the caller then passes it on to the default handling).
//   OK:          save; on success close, else tell of the failure and stay open.
//   Cancel:      close; nothing is saved.
//   Apply:       save; on success disable Apply, else tell of it, Apply stays enabled.
//   a checkbox:  enable Apply (the box has toggled itself).
//   version:     the About box.
// A failure is told in the language and encoding of `texts`.
bool RunSettingsCommand(int id, SettingsView& view, SettingsStore& store,
                        const std::optional<std::string>& iniPath,
                        const UserTexts& texts = UserTexts());

}  // namespace tobrino
