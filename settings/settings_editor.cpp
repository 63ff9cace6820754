/*
 * Loads and saves the three flags through a SettingsStore, and turns a command number into calls
 * on a SettingsView. RunSettingsCommand takes the flags from the view, has SaveSettings write
 * them, and then closes the view, disables Apply or shows the AccessFailureText. Nothing is
 * remembered here between calls: the flags being edited live in the view, and the file is read
 * anew for each load and save.
 */
#include "settings/settings_editor.h"

#include "frontend/run_texts.h"
#include "frontend/window_calls.h"
#include "settings/texts.h"
#include "settings_file/au_ini.h"
#include "settings_file/ini_file.h"

namespace tobrino {

RunSettings LoadSettings(SettingsStore& store, const std::optional<std::string>& iniPath) {
  // As the conversion reads the file: a missing key, or no file, is on.
  if (!iniPath) return ReadRunSettings(std::nullopt, true);
  SettingsFileRead read = store.Read(*iniPath);
  // A file that exists but cannot be read looks like a missing one here; only SaveSettings tells
  // the two apart.
  if (read.status != SettingsFileRead::Status::kRead) return ReadRunSettings(std::nullopt, true);
  return ReadRunSettings(std::move(read.content), true);
}

bool SaveSettings(SettingsStore& store, const std::optional<std::string>& iniPath,
                  const RunSettings& checks, std::string* reason) {
  // Returns before `reason` is touched, so the caller's string stays as it was.
  if (!iniPath) return false;
  // Read again at each save, so that the new text is built on the file's present lines and not on
  // those of the first load.
  const SettingsFileRead read = store.Read(*iniPath);
  std::string why;
  bool saved = false;
  if (read.status == SettingsFileRead::Status::kUnreadable) {
    why = read.reason;
  } else {
    // `old` only views `read.content`, so `read` has to live until Replace is done. A missing file
    // counts as empty text.
    const std::string_view old =
        read.status == SettingsFileRead::Status::kRead ? std::string_view(read.content) : "";
    saved = store.Replace(*iniPath, SettingsFileText(old, checks, store.LineEnd()), why);
  }
  if (!saved && reason != nullptr) *reason = why;
  return saved;
}

std::string AccessFailureText(const std::optional<std::string>& iniPath, const UserTexts& texts,
                              const std::string& reason) {
  std::string text = (iniPath ? *iniPath : std::string(kIniName)) + texts(text::kAccessSuffix);
  // No line feed is needed after the reason, since kNothingSavedSuffix begins with its own.
  if (!reason.empty()) text += "\n" + reason;
  return text + texts(text::kNothingSavedSuffix);
}

// Enter with the focus on kVersion (2007) gives 2007; with it on a checkbox such as 2004, or on
// nothing (0), it gives kOk (2001).
int SettingsCommandOf(int id, int focusedButton) {
  switch (id) {
    case dialog_key::kEnter:
      switch (focusedButton) {
        case settings_id::kVersion:
        case settings_id::kOk:
        case settings_id::kCancel:
        case settings_id::kApply:
          return focusedButton;
        default:
          return settings_id::kOk;
      }
    case dialog_key::kEscape:
      return settings_id::kCancel;
    default:
      return id;
  }
}

bool EndsAbout(int id) {
  return id == settings_id::kAboutOk || id == dialog_key::kEnter || id == dialog_key::kEscape;
}

bool RunSettingsCommand(int id, SettingsView& view, SettingsStore& store,
                        const std::optional<std::string>& iniPath, const UserTexts& texts) {
  std::string reason;  // why a save failed
  switch (id) {
    case settings_id::kOk:
      if (SaveSettings(store, iniPath, view.Checks(), &reason)) {
        view.Close();
      } else {
        view.ShowAccessFailure(AccessFailureText(iniPath, texts, reason));
      }
      return true;
    case settings_id::kCancel:
      view.Close();
      return true;
    case settings_id::kApply:
      if (SaveSettings(store, iniPath, view.Checks(), &reason)) {
        view.EnableApply(false);
      } else {
        view.ShowAccessFailure(AccessFailureText(iniPath, texts, reason));
      }
      return true;
    // The flags are not compared with the saved ones, so a box switched twice still leaves Apply
    // enabled.
    case settings_id::kWarnOverWrite:
    case settings_id::kMessage:
    case settings_id::kConvertToMono:
      view.EnableApply(true);
      return true;
    case settings_id::kVersion:
      view.ShowAbout();
      return true;
    default:
      return false;
  }
}

}  // namespace tobrino
