#include "frontend/language.h"

#include <optional>
#include <string_view>

namespace tobrino {

namespace {

// The language code of a locale or of an entry of LANGUAGE, "ja" of
// "ja_JP.UTF-8@variant": what stands before the territory, the code set and
// the modifier.
std::string_view LanguageCode(std::string_view name) {
  return name.substr(0, name.find_first_of("_.@"));
}

// The language that there are texts for, of a locale or an entry of LANGUAGE.
std::optional<Language> TextsFor(std::string_view name) {
  const std::string_view code = LanguageCode(name);
  if (code == "ja") return Language::kJapanese;
  if (code == "en") return Language::kEnglish;
  return std::nullopt;
}

bool IsSet(const char* value) {
  return value != nullptr && *value != '\0';
}

}  // namespace

Language LanguageFromEnvironment(const char* lcAll, const char* lcMessages, const char* lang,
                                 const char* languageList) {
  const char* chosen = IsSet(lcAll) ? lcAll : IsSet(lcMessages) ? lcMessages : lang;
  if (!IsSet(chosen)) return Language::kEnglish;
  const std::string_view locale = chosen;
  // The C locale speaks the program's texts untranslated, whatever LANGUAGE
  // says, as gettext has it; C.UTF-8 is the C locale with UTF-8 characters.
  if (LanguageCode(locale) == "C" || locale == "POSIX") return Language::kEnglish;
  if (IsSet(languageList)) {
    std::string_view list = languageList;
    while (!list.empty()) {
      const std::size_t colon = list.find(':');
      const std::string_view entry = list.substr(0, colon);
      // The C locale in the list ends it, untranslated.
      if (entry == "C" || entry == "POSIX") return Language::kEnglish;
      if (const std::optional<Language> found = TextsFor(entry)) return *found;
      if (colon == std::string_view::npos) break;
      list.remove_prefix(colon + 1);
    }
    // None of the languages listed has texts: gettext then shows the texts
    // it was written with, which are English here.
    return Language::kEnglish;
  }
  return TextsFor(locale).value_or(Language::kEnglish);
}

Language LanguageFromUiLanguage(std::uint16_t languageId) {
  constexpr std::uint16_t kPrimaryMask = 0x3FF;  // PRIMARYLANGID
  constexpr std::uint16_t kJapanese = 0x11;      // LANG_JAPANESE
  return (languageId & kPrimaryMask) == kJapanese ? Language::kJapanese : Language::kEnglish;
}

}  // namespace tobrino
