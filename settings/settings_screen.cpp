/*
 * Runs the settings editor as a loop over typed lines: it draws the screen, prompts, reads a line,
 * maps it to one of the window's command numbers and hands that to RunSettingsCommand. ScreenView
 * takes the place of the window and holds the flags, the state of Apply and whether the editor is
 * closed; the loop reads these back to draw the next screen and to stop. A typed checkbox key
 * changes only the view, and the flags reach the store through OK or Apply. The overloads that
 * take a Language wrap it in a UserTexts and call their counterparts.
 */
#include "settings/settings_screen.h"

#include "frontend/terminal_host.h"
#include "frontend/texts.h"
#include "settings/settings_editor.h"
#include "settings/texts.h"

namespace tobrino {

namespace {

// Keeps in plain fields what a window keeps in its controls. The terminal is held by reference and
// must outlive the view; the flags are a copy, so Cancel has nothing to undo.
class ScreenView final : public SettingsView {
 public:
  ScreenView(Terminal& terminal, const RunSettings& checks, const UserTexts& texts)
      : terminal_(terminal), checks_(checks), texts_(texts) {}

  RunSettings Checks() override { return checks_; }
  void EnableApply(bool enabled) override { applyEnabled_ = enabled; }
  void ShowAbout() override {
    terminal_.Write(VersionScreenText(texts_));
    terminal_.Write("[o] > ");
    std::string line;
    // OK is the view's only button: any line, or the end of input, closes it.
    if (terminal_.ReadLine(line) != Terminal::Answer::kLine) terminal_.Write("\n");
  }
  // Does not wait for a key: the loop draws the screen again below the message.
  void ShowAccessFailure(const std::string& text) override {
    terminal_.Write(std::string(kTerminalPrefix) + text + "\n");
  }
  // Only sets the flag; the loop ends when it next tests closed().
  void Close() override { closed_ = true; }

  // Any id but the first two flips ConvertToMono, so the caller must pass nothing but a checkbox's
  // id.
  void Toggle(int id) {
    bool& flag = id == settings_id::kWarnOverWrite ? checks_.WarnOverWrite
                 : id == settings_id::kMessage     ? checks_.Message
                                                   : checks_.ConvertToMono;
    flag = !flag;
  }
  bool applyEnabled() const { return applyEnabled_; }
  bool closed() const { return closed_; }

 private:
  Terminal& terminal_;
  RunSettings checks_;
  UserTexts texts_;
  bool applyEnabled_ = false;  // created disabled
  bool closed_ = false;
};

// The result points into the caller's characters. A carriage return is dropped only at the end,
// where a CR LF line end may leave one.
std::string_view TrimBlanks(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
    s.remove_suffix(1);
  return s;
}

// The command that a typed line stands for; 0 for none.
int CommandOf(std::string_view line, bool applyEnabled) {
  line = TrimBlanks(line);
  // A key is exactly one character: an empty line, "12" and "ok" all give 0.
  if (line.size() != 1) return 0;
  // Folds ASCII capitals without regard to the locale: 'V' is 86, and 86 + 32 = 118 is 'v'.
  const char c = (line[0] >= 'A' && line[0] <= 'Z') ? static_cast<char>(line[0] + 32) : line[0];
  switch (c) {
    case '1':
      return settings_id::kWarnOverWrite;
    case '2':
      return settings_id::kMessage;
    case '3':
      return settings_id::kConvertToMono;
    case 'v':
      return settings_id::kVersion;
    case 'o':
      return settings_id::kOk;
    case 'c':
      return settings_id::kCancel;
    case 'a':
      return applyEnabled ? settings_id::kApply : 0;  // a disabled button sends nothing
    default:
      return 0;
  }
}

std::string CheckLine(char key, bool checked, const std::string& label) {
  return std::string("  ") + key + (checked ? " [x] " : " [ ] ") + label + "\n";
}

}  // namespace

std::string SettingsScreenText(const RunSettings& checks, bool applyEnabled, Language language) {
  return SettingsScreenText(checks, applyEnabled, UserTexts(language));
}

std::string SettingsScreenText(const RunSettings& checks, bool applyEnabled,
                               const UserTexts& texts) {
  auto say = [&texts](const Text& text) { return texts(text); };
  std::string screen = std::string("\n") + text::kWindowTitle + "\n\n";
  screen += CheckLine('1', checks.WarnOverWrite, say(text::kWarnOverWriteBox));
  screen += CheckLine('2', checks.Message, say(text::kMessageBox));
  screen += CheckLine('3', checks.ConvertToMono, say(text::kConvertToMonoBox));
  screen += std::string("\n        v  ") + say(text::kVersionButton) + "\n\n";
  screen +=
      std::string("  o  ") + say(text::kOkButton) + "     c  " + say(text::kCancelButton) + "     ";
  // In English this reads "a  Apply" when enabled and "-  (Apply)" when not.
  screen += applyEnabled ? std::string("a  ") + say(text::kApplyButton)
                         : std::string("-  (") + say(text::kApplyButton) + ")";
  screen += "\n\n";
  return screen;
}

// Takes the same flag as CommandOf, so that "a" is offered just when it is accepted.
std::string SettingsPrompt(bool applyEnabled) {
  return applyEnabled ? "[1 2 3 v o c a] > " : "[1 2 3 v o c] > ";
}

std::string VersionScreenText(Language language) {
  return VersionScreenText(UserTexts(language));
}

std::string VersionScreenText(const UserTexts& texts) {
  return std::string("\n  ") + text::kTitleLine + "\n  " + texts(text::kDescription) + "\n  " +
         texts(text::kAuthorNotice) + "\n\n  o  " + texts(text::kOkButton) + "\n\n";
}

int RunSettingsScreen(Terminal& terminal, SettingsStore& store,
                      const std::optional<std::string>& iniPath, Language language) {
  return RunSettingsScreen(terminal, store, iniPath, UserTexts(language));
}

int RunSettingsScreen(Terminal& terminal, SettingsStore& store,
                      const std::optional<std::string>& iniPath, const UserTexts& texts) {
  // The file is loaded once; from here on the view's copy is what the screen shows and what a save
  // writes.
  ScreenView view(terminal, LoadSettings(store, iniPath), texts);
  bool draw = true;
  while (!view.closed()) {
    if (draw) terminal.Write(SettingsScreenText(view.Checks(), view.applyEnabled(), texts));
    terminal.Write(SettingsPrompt(view.applyEnabled()));
    std::string line;
    // Without leaving the loop here, an input that has ended would be prompted again for ever. The
    // line feed finishes the prompt's line.
    if (terminal.ReadLine(line) != Terminal::Answer::kLine) {
      terminal.Write("\n");
      break;  // as the close box: nothing is saved
    }
    const int id = CommandOf(line, view.applyEnabled());
    // A line that is no key repeats only the prompt, not the whole screen.
    draw = id != 0;
    if (id == 0) continue;
    // The flag must change before the command runs. With all flags on, "1" turns WarnOverWrite off
    // and the command then enables Apply, so the next screen shows "1 [ ]" and offers "a".
    if (id == settings_id::kWarnOverWrite || id == settings_id::kMessage ||
        id == settings_id::kConvertToMono) {
      view.Toggle(id);  // an auto checkbox toggles itself before it reports the click
    }
    // The result can be ignored, as every id that CommandOf gives other than 0 is a command the
    // editor handles.
    RunSettingsCommand(id, view, store, iniPath, texts);
  }
  return 0;
}

}  // namespace tobrino
