#include <gtest/gtest.h>
#include <iconv.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>

#include "frontend/run_texts.h"
#include "frontend/texts.h"
#include "settings/texts.h"
#include "tests/unit/text_list.h"

namespace tobrino::testing {

#define TEXTS_NAMESPACE ::tobrino::text
const TextBytes kUtf8Texts[] = {TOBRINO_TEXTS(TOBRINO_TEXT_ENTRY)
                                    TOBRINO_PLAIN_TEXTS(TOBRINO_PLAIN_TEXT_ENTRY)};
const std::size_t kTextCount = sizeof kUtf8Texts / sizeof kUtf8Texts[0];
#define TOBRINO_COUNT_ONE(name) +1
const std::size_t kTwoLanguageCount = 0 TOBRINO_TEXTS(TOBRINO_COUNT_ONE);

namespace {

// `from` converted to the code set `to`, or nullopt when some character has
// no place there.
std::optional<std::string> Convert(const char* to, const char* from, const std::string& text) {
  iconv_t cd = iconv_open(to, from);
  EXPECT_NE(cd, reinterpret_cast<iconv_t>(-1)) << from << " to " << to;
  std::string out(text.size() * 4 + 4, '\0');
  char* in = const_cast<char*>(text.data());
  std::size_t inLeft = text.size();
  char* o = out.data();
  std::size_t outLeft = out.size();
  const std::size_t r = iconv(cd, &in, &inLeft, &o, &outLeft);
  iconv_close(cd);
  if (r == static_cast<std::size_t>(-1)) return std::nullopt;
  out.resize(out.size() - outLeft);
  return out;
}

std::string ToCp932(const std::string& utf8) {
  const std::optional<std::string> bytes = Convert("CP932", "UTF-8", utf8);
  EXPECT_TRUE(bytes.has_value()) << utf8;
  return bytes.value_or("");
}

// The Save As dialog's filter is a list of texts, each ended by its NUL.
bool IsList(const char* name) {
  return std::strcmp(name, "kSaveAsFilter") == 0;
}

// A text's bytes, a list's with each piece's NUL.
std::string Bytes(const char* name, const char* text) {
  if (!IsList(name)) return text;
  std::string bytes;
  for (const char* piece = text; *piece != '\0'; piece += std::strlen(piece) + 1) {
    bytes += piece;
    bytes += '\0';
  }
  return bytes;
}

const TextBytes& ShiftJis(const char* name) {
  for (std::size_t i = 0; i < kTextCount; ++i) {
    if (std::string(kShiftJisTexts[i].name) == name) return kShiftJisTexts[i];
  }
  ADD_FAILURE() << name;
  return kShiftJisTexts[0];
}

TEST(Texts, CompiledShiftJisEqualsTheConversionOfTheUtf8Source) {
  for (std::size_t i = 0; i < kTextCount; ++i) {
    const TextBytes& utf8 = kUtf8Texts[i];
    const TextBytes& sjis = kShiftJisTexts[i];
    ASSERT_STREQ(utf8.name, sjis.name);
    EXPECT_EQ(Bytes(sjis.name, sjis.japanese), ToCp932(Bytes(utf8.name, utf8.japanese)))
        << utf8.name;
    EXPECT_EQ(Bytes(sjis.name, sjis.english), ToCp932(Bytes(utf8.name, utf8.english))) << utf8.name;
  }
}

// Windows shows each Japanese text through the wide functions: on a Japanese
// system it reads back in code page 932 as the same characters, none of them
// a stand-in.
TEST(Texts, EveryJapaneseTextIsWholeInCodePage932) {
  for (std::size_t i = 0; i < kTextCount; ++i) {
    const std::string utf8 = Bytes(kUtf8Texts[i].name, kUtf8Texts[i].japanese);
    const std::optional<std::string> sjis = Convert("CP932", "UTF-8", utf8);
    ASSERT_TRUE(sjis.has_value()) << kUtf8Texts[i].name;
    EXPECT_EQ(Convert("UTF-8", "CP932", *sjis), utf8) << kUtf8Texts[i].name;
  }
}

// ASCII is the same bytes in every ANSI code page and on every terminal,
// the C locale's included.
TEST(Texts, EveryEnglishTextIsPrintableAscii) {
  for (std::size_t i = 0; i < kTwoLanguageCount; ++i) {
    const std::string english = Bytes(kUtf8Texts[i].name, kUtf8Texts[i].english);
    EXPECT_FALSE(english.empty()) << kUtf8Texts[i].name;
    for (const char c : english) {
      const bool printable =
          (c >= 0x20 && c < 0x7F) || c == '\n' || (c == '\0' && IsList(kUtf8Texts[i].name));
      EXPECT_TRUE(printable) << kUtf8Texts[i].name << ": byte " << static_cast<int>(c);
    }
  }
}

// A text that follows a path starts on a line of its own in both languages,
// and a list has as many pieces in each.
TEST(Texts, BothLanguagesHaveTheShapeOfTheText) {
  ASSERT_GT(kTwoLanguageCount, 0u);
  for (std::size_t i = 0; i < kTwoLanguageCount; ++i) {
    const TextBytes& t = kUtf8Texts[i];
    EXPECT_EQ(t.japanese[0] == '\n', t.english[0] == '\n') << t.name;
    const std::string japanese = Bytes(t.name, t.japanese);
    const std::string english = Bytes(t.name, t.english);
    EXPECT_EQ(std::count(japanese.begin(), japanese.end(), '\0'),
              std::count(english.begin(), english.end(), '\0'))
        << t.name;
  }
}

TEST(Texts, ShiftJisBytesThatMatter) {
  const struct {
    const char* name;
    std::string bytes;
  } cases[] = {
      // ｷｬﾝｾﾙ in single-byte half-width katakana.
      {"kCancelButton", "\xB7\xAC\xDD\xBE\xD9"},
      {"kAbortButton", "\x92\x86\x8E\x7E"},
      // ソ carries 0x5C, the backslash, as its second byte.
      {"kDescription", "wav->au\x95\xCF\x8A\xB7\x83\x5C\x83\x74\x83\x67\x83\x45\x83\x46\x83\x41"},
      {"kAbortQuestion",
       "\x95\xCF\x8A\xB7\x82\xF0\x92\x86\x92\x66\x82\xB5\x82\xDC\x82\xB7\x82\xA9\x81\x48"},
      {"kNotFoundSuffix",
       "\n\x82\xB1\x82\xCC\x83\x74\x83\x40\x83\x43\x83\x8B\x82\xAA\x8C\xA9\x82\xC2\x82\xA9\x82\xE8"
       "\x82\xDC\x82\xB9\x82\xF1"},
      {"kFontFace", "\x82\x6C\x82\x72\x20\x82\x6F\x83\x53\x83\x56\x83\x62\x83\x4E"},
      {"kTitleLine", "Tobrino  1.07"},
      {"kSaveAsFilter", std::string("au format(*.au)\0*.au\0", 21)},
  };
  for (const auto& c : cases) {
    const TextBytes& compiled = ShiftJis(c.name);
    EXPECT_EQ(Bytes(c.name, compiled.japanese), c.bytes) << c.name;
    // What the program hands to Windows is its UTF-8, which Windows holds
    // in these bytes on a Japanese system.
    for (std::size_t i = 0; i < kTextCount; ++i) {
      if (std::strcmp(kUtf8Texts[i].name, c.name) != 0) continue;
      EXPECT_EQ(ToCp932(Bytes(c.name, kUtf8Texts[i].japanese)), c.bytes) << c.name;
    }
  }
}

}  // namespace
}  // namespace tobrino::testing
