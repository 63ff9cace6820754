// The texts of the terminal in the encoding of the user's locale, as every
// other command of the system writes its own.
#pragma once

#include <string>

#include "frontend/user_texts.h"

namespace tobrino {

// The code set of the user's locale (LC_ALL, LC_CTYPE, LANG, as the
// environment names it): nl_langinfo's, or where that locale is not
// installed the one its name gives ("eucJP" of "ja_JP.eucJP"); "UTF-8" where
// neither tells.
std::string LocaleCodeSet();

// The encoding of the terminal's texts: UTF-8 as they are kept; else each
// text converted with iconv to LocaleCodeSet(), a character the code set
// lacks as iconv transliterates it, or "?". Characters are as wide as the
// locale counts them.
NarrowEncoding LocaleEncoding();

// `utf8` in the code set `codeSet`, as LocaleEncoding converts texts.
std::string ConvertFromUtf8(const std::string& utf8, const std::string& codeSet);

}  // namespace tobrino
