// The texts that one front end shows: the table's texts in the user's
// language, in the encoding that the front end keeps its file names in, so
// that a message made of a name and a text is one string in one encoding.
#pragma once

#include <string>

#include "frontend/char_width.h"
#include "frontend/language.h"

namespace tobrino {

// How a front end's narrow strings, names and texts alike, are encoded. The
// terminal's are UTF-8; the Windows program's are its file names'
// (frontend/escaped_names.h): there a text in the table shows whole on any code
// page, and on a Japanese system it is its very Shift-JIS bytes.
struct NarrowEncoding {
  CharWidthFn charWidth = Utf8CharWidth;
  // A UTF-8 text in this encoding; null when the encoding is UTF-8 itself.
  std::string (*fromUtf8)(const char* utf8) = nullptr;
};

class UserTexts {
 public:
  // Japanese in UTF-8.
  UserTexts() = default;
  explicit UserTexts(Language language, NarrowEncoding encoding = {})
      : language_(language), encoding_(encoding) {}

  Language language() const { return language_; }
  // The width of a character of the encoding.
  CharWidthFn charWidth() const { return encoding_.charWidth; }

  // `text` in the user's language and the encoding.
  std::string operator()(const Text& text) const { return Encode(text.In(language_)); }
  // A UTF-8 text in the encoding.
  std::string Encode(const char* utf8) const {
    return encoding_.fromUtf8 != nullptr ? encoding_.fromUtf8(utf8) : std::string(utf8);
  }

 private:
  Language language_ = Language::kJapanese;
  NarrowEncoding encoding_;
};

}  // namespace tobrino
