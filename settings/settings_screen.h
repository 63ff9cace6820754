// The settings editor on a text terminal: the three checkboxes, OK, Cancel,
// Apply and the version view, driven by lines typed on the terminal.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "conversion/run_settings.h"
#include "frontend/language.h"
#include "frontend/terminal.h"
#include "frontend/user_texts.h"
#include "settings_file/settings_store.h"

namespace tobrino {

// The screen: the checkboxes with their keys 1, 2, 3, then the version (v),
// OK (o), Cancel (c) and Apply (a) buttons; a disabled Apply shows no key.
std::string SettingsScreenText(const RunSettings& checks, bool applyEnabled,
                               Language language = Language::kJapanese);
// The same in the language and encoding of `texts` (a terminal's locale).
std::string SettingsScreenText(const RunSettings& checks, bool applyEnabled,
                               const UserTexts& texts);
// The prompt, listing the keys that do something.
std::string SettingsPrompt(bool applyEnabled);
// The version view: title line, description, the author's notice and OK.
std::string VersionScreenText(Language language = Language::kJapanese);
std::string VersionScreenText(const UserTexts& texts);

// Loads au.ini as LoadSettings does (a missing key reads as on), then shows
// the screen and carries out each typed key as the settings window carries
// out its commands, until OK has saved, Cancel is typed or the input ends
// (which saves nothing, as the close box). A line that is not one of the keys
// is ignored, and so is "a" while Apply is disabled. Everything is shown in
// the language and encoding of `texts` (UTF-8 Japanese for `language` alone).
// Returns the exit code, 0.
int RunSettingsScreen(Terminal& terminal, SettingsStore& store,
                      const std::optional<std::string>& iniPath, const UserTexts& texts);
int RunSettingsScreen(Terminal& terminal, SettingsStore& store,
                      const std::optional<std::string>& iniPath,
                      Language language = Language::kJapanese);

}  // namespace tobrino
