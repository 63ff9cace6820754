// File names as the Windows program carries them: the ANSI code page's bytes,
// with the UTF-16 units it lacks escaped. Here code page 932 comes from iconv,
// as the platform's own table would give it.
#include "frontend/escaped_names.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include "conversion/run.h"
#include "tests/support/byte_fields.h"
#include "tests/support/fake_platform.h"
#include "tests/support/name_escapes.h"
#include "tests/support/shift_jis.h"
#include "tests/support/wav_builder.h"

namespace tobrino::testing {
namespace {

std::string Convert(const char* to, const char* from, std::string_view bytes, bool& ok) {
  iconv_t cd = iconv_open(to, from);
  std::string out(bytes.size() * 4 + 8, '\0');
  char* in = const_cast<char*>(bytes.data());
  std::size_t inLeft = bytes.size();
  char* o = out.data();
  std::size_t outLeft = out.size();
  ok = iconv(cd, &in, &inLeft, &o, &outLeft) != static_cast<std::size_t>(-1) && inLeft == 0;
  iconv_close(cd);
  out.resize(out.size() - outLeft);
  return out;
}

std::string Utf16Bytes(std::u16string_view text) {
  std::string bytes;
  for (const char16_t u : text) {
    bytes += static_cast<char>(u & 0xFF);
    bytes += static_cast<char>(u >> 8);
  }
  return bytes;
}

std::u16string FromUtf16Bytes(const std::string& bytes) {
  std::u16string text;
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2)
    text += static_cast<char16_t>(U16(bytes, i));
  return text;
}

std::string EncodeCp932(char16_t unit) {
  bool ok = false;
  const std::string bytes = Convert("CP932", "UTF-16LE", Utf16Bytes(std::u16string(1, unit)), ok);
  bool back = false;
  const std::string again = Convert("UTF-16LE", "CP932", bytes, back);
  return ok && back && FromUtf16Bytes(again) == std::u16string(1, unit) ? bytes : std::string();
}

std::u16string DecodeCp932(std::string_view bytes) {
  bool ok = false;
  return FromUtf16Bytes(Convert("UTF-16LE", "CP932", bytes, ok));
}

const CodePage kCp932{EncodeCp932, DecodeCp932};

// A code page with a character of its own for the byte 0xFF: ISO 8859-1.
std::string EncodeLatin1(char16_t unit) {
  return unit < 0x100 ? std::string(1, static_cast<char>(unit)) : std::string();
}
std::u16string DecodeLatin1(std::string_view bytes) {
  std::u16string text;
  for (const char c : bytes) text += static_cast<char16_t>(static_cast<unsigned char>(c));
  return text;
}
const CodePage kLatin1{EncodeLatin1, DecodeLatin1};

std::string Cp932(const char* utf8) {
  bool ok = false;
  const std::string bytes = Convert("CP932", "UTF-8", utf8, ok);
  EXPECT_TRUE(ok) << utf8;
  return bytes;
}

TEST(EscapedNames, NamesTheCodePageHoldsAreItsOwnBytes) {
  const struct {
    std::u16string text;
    const char* utf8;
  } cases[] = {
      {u"C:\\Music\\voice.wav", "C:\\Music\\voice.wav"},
      // 表 and ソ end in 0x5C; ｷｬﾝｾﾙ is one byte a character.
      {u"C:\\表示 ソフト\\ｷｬﾝｾﾙ.WAV", "C:\\表示 ソフト\\ｷｬﾝｾﾙ.WAV"},
      {u"\"C:\\a b\\x.wav\" C:\\d.wav", "\"C:\\a b\\x.wav\" C:\\d.wav"},
  };
  for (const auto& c : cases) {
    const std::string name = NameFromUtf16(c.text, kCp932);
    EXPECT_EQ(name, Cp932(c.utf8)) << c.utf8;
    EXPECT_FALSE(HoldsEscape(name)) << c.utf8;
    EXPECT_EQ(Utf16FromName(name, kCp932), c.text) << c.utf8;
  }
}

// The escape of the unit with these four hexadecimal digits.
std::string E(const char* hex) {
  std::string escape(1, '\xFF');
  return escape += hex;
}

TEST(EscapedNames, OtherUnitsAreEscapedAndComeBack) {
  const struct {
    std::u16string text;
    std::string name;
  } cases[] = {
      {u"café ♫.wav", "caf" + E("00E9") + " " + E("266B") + ".wav"},
      {u"한국어 노래.wav",
       E("D55C") + E("AD6D") + E("C5B4") + " " + E("B178") + E("B798") + ".wav"},
      // An emoji is two units, each escaped.
      {u"\U0001F3B5.wav", E("D83C") + E("DFB5") + ".wav"},
      // Beside characters of the code page, which keep their bytes.
      {u"表é", Cp932("表") + E("00E9")},
      // FULLWIDTH TILDE is 0x81 0x60; WAVE DASH maps there one way only.
      {u"\uFF5E\u301C", "\x81\x60" + E("301C")},
  };
  for (const auto& c : cases) {
    const std::string name = NameFromUtf16(c.text, kCp932);
    EXPECT_EQ(name, c.name);
    EXPECT_TRUE(HoldsEscape(name));
    EXPECT_EQ(Utf16FromName(name, kCp932), c.text);
  }
}

TEST(EscapedNames, TheEscapeByteIsNeverACharacterOfItsOwn) {
  // ÿ is 0xFF in ISO 8859-1: it is escaped, so that "ÿ00E9" stays five
  // characters and is not read as é.
  const std::u16string text = u"\u00FF00E9 caf\u00E9";
  const std::string name = NameFromUtf16(text, kLatin1);
  EXPECT_EQ(name, E("00FF") + "00E9 caf\xE9");
  EXPECT_EQ(Utf16FromName(name, kLatin1), text);
  // A 0xFF that starts no whole escape is the code page's own byte.
  for (const std::string& plain : {E(""), E("00e9"), E("00E"), E("0G00")}) {
    EXPECT_EQ(Utf16FromName(plain, kLatin1), DecodeLatin1(plain)) << plain.size();
    EXPECT_FALSE(HoldsEscape(plain));
  }
}

std::size_t Width(const unsigned char* text, std::size_t available) {
  return EscapedCharWidth(text, available, ShiftJisCharWidth);
}

std::size_t Width(const std::string& text) {
  return Width(reinterpret_cast<const unsigned char*>(text.data()), text.size());
}

TEST(EscapedNames, AnEscapeIsOneCharacterOfFiveBytes) {
  const struct {
    std::string text;
    std::size_t width;
  } cases[] = {
      {E("00E9") + "abc", 5},
      {E("D83C"), 5},
      {E("00e9"), 1},
      {E("00E"), 1},
      {"\x83\x5C"
       "a",
       2},
      {"a" + E("00E9"), 1},
  };
  for (const auto& c : cases) EXPECT_EQ(Width(c.text), c.width) << c.text;
  const std::string note = E("266B");
  const auto* bytes = reinterpret_cast<const unsigned char*>(note.data());
  EXPECT_EQ(EscapeAt(bytes, 5), u'\u266B');
  EXPECT_EQ(EscapeAt(bytes, 4), std::nullopt);
}

// The conversion's limits on names, which count bytes, with escaped names.
struct EscapedRun {
  FakePlatform platform;
  std::unique_ptr<WindowsRun> run;

  void Start(const std::string& path) {
    run = std::make_unique<WindowsRun>(platform, RunSettings{0, 0, 0}, nullptr,
                                       static_cast<CharWidthFn>(Width));
    run->ConversionRun(path);
  }
};

std::string Escapes(std::size_t count) {
  std::string name;
  for (std::size_t i = 0; i < count; ++i) name += E("AC00");  // 가
  return name;
}

TEST(EscapedNames, AUnitOutsideTheCodePageCountsFiveBytesInTheNameLimit) {
  WavFields s;
  s.data = Samples16({1, 2, 3});
  const std::string wav = MakeWav(s);
  // 204 escaped units and ".au": 1023 bytes, the longest output name.
  EscapedRun fits;
  fits.platform.files.files[Escapes(204) + ".wav"] = wav;
  fits.Start(Escapes(204) + ".wav");
  EXPECT_EQ(fits.run->ending, RunEnding::kFinished);
  EXPECT_EQ(fits.platform.files.files.count(Escapes(204) + ".au"), 1u);

  EscapedRun over;
  over.platform.files.files[Escapes(204) + "a.wav"] = wav;
  over.Start(Escapes(204) + "a.wav");
  EXPECT_EQ(over.run->ending, RunEnding::kRefused);
  EXPECT_EQ(over.run->results.at(0).refusal, Refusal::kNameTooLong);
}

TEST(EscapedNames, AShortenedNameInTheNotFoundTextKeepsWholeEscapes) {
  const std::string suffix = "\nこのファイルが見つかりません";
  const std::size_t room = 511 - suffix.size();  // the 512-byte text, less its NUL
  for (const std::string& lead : {std::string(), std::string("a"), std::string("ab")}) {
    EscapedRun r;
    const std::string path = lead + Escapes(150);
    r.Start(path);
    const std::vector<std::string> boxes = CallsStartingWith(r.platform.calls, "box ");
    ASSERT_EQ(boxes.size(), 1u);
    const std::size_t kept = (room - lead.size()) / 5 * 5 + lead.size();
    EXPECT_EQ(boxes[0].substr(boxes[0].find(" text=") + 6), path.substr(0, kept) + suffix)
        << lead.size();
  }
}

}  // namespace
}  // namespace tobrino::testing
