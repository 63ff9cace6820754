// The environment variables that choose the terminal command's language, set
// in the test's own environment for the commands it starts: none of the
// settings of whoever runs the tests comes through.
#pragma once

#include <iconv.h>

#include <cstdlib>
#include <string>

namespace tobrino::testing {

struct LocaleEnvironment {
  const char* lcAll = nullptr;  // nullptr: not set
  const char* lcMessages = nullptr;
  const char* lang = nullptr;
  const char* language = nullptr;  // LANGUAGE
};

inline void SetLocaleEnvironment(const LocaleEnvironment& e) {
  const std::pair<const char*, const char*> variables[] = {{"LC_ALL", e.lcAll},
                                                           {"LC_MESSAGES", e.lcMessages},
                                                           {"LANG", e.lang},
                                                           {"LANGUAGE", e.language}};
  for (const auto& [name, value] : variables) {
    if (value != nullptr) {
      setenv(name, value, 1);
    } else {
      unsetenv(name);
    }
  }
}

// The Japanese user's environment, in which most tests run.
inline constexpr LocaleEnvironment kJapaneseLocale{.lang = "ja_JP.UTF-8"};

// How an environment is told in a test's messages.
inline std::string Describe(const LocaleEnvironment& e) {
  std::string text;
  auto add = [&text](const char* name, const char* value) {
    if (value == nullptr) return;
    if (!text.empty()) text += " ";
    text += std::string(name) + "=" + value;
  };
  add("LC_ALL", e.lcAll);
  add("LC_MESSAGES", e.lcMessages);
  add("LANG", e.lang);
  add("LANGUAGE", e.language);
  return text.empty() ? "no locale variables" : text;
}

// `utf8` in the code set `to`, written apart from the program's own
// conversion; a character the code set lacks as iconv transliterates it.
inline std::string InCodeSet(const std::string& utf8, const char* to) {
  const iconv_t cd = iconv_open((std::string(to) + "//TRANSLIT").c_str(), "UTF-8");
  std::string out(utf8.size() * 2 + 8, '\0');
  char* in = const_cast<char*>(utf8.data());
  std::size_t inLeft = utf8.size();
  char* o = out.data();
  std::size_t outLeft = out.size();
  iconv(cd, &in, &inLeft, &o, &outLeft);
  iconv_close(cd);
  out.resize(out.size() - outLeft);
  return out;
}

}  // namespace tobrino::testing
