#include <gtest/gtest.h>
#include <iconv.h>

#include <string>

#include "settings/texts.h"
#include "shell/run_texts.h"
#include "shell/texts.h"
#include "tests/unit/text_list.h"

namespace tobrino::testing {

#define TEXTS_NAMESPACE ::tobrino::text
const TextBytes kUtf8Texts[] = {TOBRINO_TEXTS(TOBRINO_TEXT_ENTRY)};
const std::size_t kTextCount = sizeof kUtf8Texts / sizeof kUtf8Texts[0];

namespace {

std::string ToCp932(const std::string& utf8) {
  iconv_t cd = iconv_open("CP932", "UTF-8");
  EXPECT_NE(cd, reinterpret_cast<iconv_t>(-1));
  std::string out(utf8.size() * 2 + 4, '\0');
  char* in = const_cast<char*>(utf8.data());
  std::size_t inLeft = utf8.size();
  char* o = out.data();
  std::size_t outLeft = out.size();
  const std::size_t r = iconv(cd, &in, &inLeft, &o, &outLeft);
  EXPECT_NE(r, static_cast<std::size_t>(-1)) << utf8;
  iconv_close(cd);
  out.resize(out.size() - outLeft);
  return out;
}

std::string Bytes(const TextBytes& t) {
  return std::string(t.bytes, t.size);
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
    ASSERT_STREQ(kUtf8Texts[i].name, kShiftJisTexts[i].name);
    EXPECT_EQ(Bytes(kShiftJisTexts[i]), ToCp932(Bytes(kUtf8Texts[i]))) << kUtf8Texts[i].name;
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
  for (const auto& c : cases) EXPECT_EQ(Bytes(ShiftJis(c.name)), c.bytes) << c.name;
}

}  // namespace
}  // namespace tobrino::testing
