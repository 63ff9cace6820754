// The languages the user interface speaks, each text of the interface in all
// of them, and how a front end finds the user's language.
#pragma once

#include <cstdint>

namespace tobrino {

enum class Language { kJapanese, kEnglish };

// One text of the user interface in every language, in UTF-8. The tables
// (frontend/texts.h, frontend/run_texts.h, settings/texts.h) hold one of these for
// each text: a new text is one more entry with both languages.
struct Text {
  const char* japanese;
  const char* english;

  constexpr const char* In(Language language) const {
    return language == Language::kJapanese ? japanese : english;
  }
};

// The language of the messages on a POSIX system, from the environment as
// gettext reads it: the first of LC_ALL, LC_MESSAGES and LANG that is set and
// not empty names the locale; C and POSIX (and no locale at all) are
// English; otherwise LANGUAGE, when set, lists the languages in order of
// preference and the first one there is texts for counts; else the locale's
// own. A language or locale of "ja" (ja, ja_JP, ja_JP.UTF-8...) is Japanese,
// any other English. Null stands for a variable that is not set.
Language LanguageFromEnvironment(const char* lcAll, const char* lcMessages, const char* lang,
                                 const char* languageList);

// The language of a Windows user interface language identifier (LANGID, as
// GetUserDefaultUILanguage gives it): Japanese for any Japanese, else English.
Language LanguageFromUiLanguage(std::uint16_t languageId);

}  // namespace tobrino
