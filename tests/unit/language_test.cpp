// How each front end finds the user's language.
#include <gtest/gtest.h>

#include "frontend/language.h"

namespace tobrino {
namespace {

constexpr Language kJa = Language::kJapanese;
constexpr Language kEn = Language::kEnglish;

TEST(Language, FromTheEnvironmentAsGettextReadsIt) {
  const struct {
    const char* lcAll;
    const char* lcMessages;
    const char* lang;
    const char* languageList;
    Language expected;
  } cases[] = {
      {nullptr, nullptr, nullptr, nullptr, kEn},  // no locale: C
      {nullptr, nullptr, "C", nullptr, kEn},
      {nullptr, nullptr, "POSIX", nullptr, kEn},
      {nullptr, nullptr, "C.UTF-8", nullptr, kEn},
      {nullptr, nullptr, "en_US.UTF-8", nullptr, kEn},
      {nullptr, nullptr, "de_DE.UTF-8", nullptr, kEn},
      {nullptr, nullptr, "ja_JP.UTF-8", nullptr, kJa},
      {nullptr, nullptr, "ja_JP.eucJP", nullptr, kJa},
      {nullptr, nullptr, "ja", nullptr, kJa},
      {nullptr, nullptr, "ja@variant", nullptr, kJa},
      // Another language whose code begins with the same letters.
      {nullptr, nullptr, "jam_JM.UTF-8", nullptr, kEn},
      // The first that is set and not empty counts.
      {"C", nullptr, "ja_JP.UTF-8", nullptr, kEn},
      {"ja_JP.UTF-8", nullptr, "en_US.UTF-8", nullptr, kJa},
      {"", nullptr, "ja_JP.UTF-8", nullptr, kJa},
      {nullptr, "ja_JP.UTF-8", "en_US.UTF-8", nullptr, kJa},
      {nullptr, "C", "ja_JP.UTF-8", nullptr, kEn},
      {"en_US.UTF-8", "ja_JP.UTF-8", "ja_JP.UTF-8", nullptr, kEn},
      {nullptr, "", "ja_JP.UTF-8", nullptr, kJa},
      // LANGUAGE, the languages in order, beside a locale other than C.
      {nullptr, nullptr, "en_US.UTF-8", "ja", kJa},
      {nullptr, nullptr, "ja_JP.UTF-8", "en", kEn},
      {nullptr, nullptr, "ja_JP.UTF-8", "en_GB:ja", kEn},
      {nullptr, nullptr, "en_US.UTF-8", "fr:de:ja_JP", kJa},
      {nullptr, nullptr, "ja_JP.UTF-8", "fr:de", kEn},  // none has texts: untranslated
      {nullptr, nullptr, "ja_JP.UTF-8", "C:ja", kEn},   // C ends the list
      {nullptr, nullptr, "en_US.UTF-8", "::ja:", kJa},  // empty entries are passed over
      {nullptr, nullptr, "ja_JP.UTF-8", "", kJa},       // empty: as if not set
      // The C locale has no translations, whatever LANGUAGE says.
      {nullptr, nullptr, "C", "ja", kEn},
      {"POSIX", nullptr, "ja_JP.UTF-8", "ja", kEn},
      {nullptr, nullptr, nullptr, "ja", kEn},
  };
  for (const auto& c : cases) {
    auto shown = [](const char* v) { return v ? std::string(v) : std::string("(unset)"); };
    EXPECT_EQ(LanguageFromEnvironment(c.lcAll, c.lcMessages, c.lang, c.languageList), c.expected)
        << "LC_ALL " << shown(c.lcAll) << ", LC_MESSAGES " << shown(c.lcMessages) << ", LANG "
        << shown(c.lang) << ", LANGUAGE " << shown(c.languageList);
  }
}

TEST(Language, FromTheWindowsUserInterfaceLanguage) {
  const struct {
    std::uint16_t id;
    Language expected;
  } cases[] = {
      {0x0411, kJa},  // Japanese (Japan)
      {0x0011, kJa},  // Japanese, no sublanguage
      {0x0409, kEn},  // English (United States)
      {0x0809, kEn},  // English (United Kingdom)
      {0x0407, kEn},  // German
      {0x0804, kEn},  // Chinese (Simplified)
      {0x0412, kEn},  // Korean
      {0x0000, kEn},  // neutral
      {0x0C11, kJa},  // any sublanguage of Japanese
  };
  for (const auto& c : cases) {
    EXPECT_EQ(LanguageFromUiLanguage(c.id), c.expected) << std::hex << c.id;
  }
}

}  // namespace
}  // namespace tobrino
