// The Windows program's boxes and Save As dialog in each language, and its
// texts in the encoding of its file names, rendered onto the recording fake.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <iconv.h>

#include <memory>

#include "conversion/run.h"
#include "frontend/escaped_names.h"
#include "frontend/refusal_text.h"
#include "tests/support/expected_texts.h"
#include "tests/support/fake_platform.h"
#include "tests/support/shift_jis.h"
#include "tests/support/wav_builder.h"

namespace tobrino::testing {
namespace {

using ::testing::ElementsAre;
namespace english = expected::english;

std::string Wav(std::size_t frames = 10) {
  WavFields s;
  s.data = Samples16(std::vector<std::int16_t>(frames, 5));
  return MakeWav(s);
}

struct EnglishRun {
  FakePlatform platform;
  RunSettings settings{0, 1, 0};
  std::unique_ptr<WindowsRun> run;

  std::vector<std::string> Start(const std::vector<std::string>& paths) {
    run = std::make_unique<WindowsRun>(platform, settings, nullptr, Utf8CharWidth,
                                       Language::kEnglish);
    run->ConvertFiles(paths);
    return CallsStartingWith(platform.calls, "box ");
  }
};

TEST(WindowsInEnglish, EveryRefusalAndTheFinishMessage) {
  EnglishRun r;
  r.platform.files.files["good.wav"] = Wav();
  r.platform.files.files["short.wav"] = "RIFF";
  r.platform.files.files["text.wav"] = std::string(64, 'x');
  WavFields floating;
  floating.formatTag = 3;
  floating.data = Samples16({1, 2});
  r.platform.files.files["float.wav"] = MakeWav(floating);
  EXPECT_THAT(
      r.Start({"missing.wav", "short.wav", "text.wav", "float.wav", "good.wav"}),
      // Of several files, each refusal names its file first.
      ElementsAre(Box(0x30, std::string("missing.wav") + english::kNotFoundSuffix),
                  Box(0x30, std::string("short.wav\n") + english::kCannotRead),
                  Box(0x30, std::string("text.wav\n") + english::kNotWave),
                  Box(0x30, std::string("float.wav\n") + english::kUnsupported),
                  // Four of the five were not written.
                  Box(0x0, std::string(english::kFinished) + english::kFourOfFiveNotWritten)));
}

TEST(WindowsInEnglish, TheFinishMessageCountsOneFileNotWrittenApart) {
  EnglishRun r;
  r.platform.files.files["good.wav"] = Wav();
  EXPECT_THAT(
      r.Start({"good.wav", "missing.wav"}),
      ElementsAre(Box(0x30, std::string("missing.wav") + english::kNotFoundSuffix),
                  Box(0x0, std::string(english::kFinished) + english::kOneOfTwoNotWritten)));
}

TEST(WindowsInEnglish, TheQuestionsAndTheSaveAsDialog) {
  EnglishRun r;
  r.settings.WarnOverWrite = 1;
  r.platform.files.files["voice.wav"] = Wav(25000);
  r.platform.files.files["voice.au"] = "old";
  r.platform.files.locked.insert("other.au");
  // An abort request as the run starts, which the user takes back; then No
  // to the question about the existing file, a name that cannot be written,
  // and a Save As given up.
  bool requested = false;
  r.platform.afterCall = [&](const std::string& call) {
    if (!requested && call.rfind("bar ", 0) == 0) {
      requested = true;
      r.run->stopRequested.store(true);
    }
  };
  r.platform.answers = {box::kIdNo, box::kIdNo};
  r.platform.saveNames = {std::string("other.au"), std::nullopt};
  EXPECT_THAT(r.Start({"voice.wav"}),
              ElementsAre(Box(0x4, english::kAbortQuestion),
                          Box(0x33, std::string("voice.au") + english::kExistsSuffix),
                          Box(0x30, std::string("other.au") + english::kAccessSuffix)));
  ASSERT_EQ(r.platform.saveRequests.size(), 2u);
  EXPECT_EQ(r.platform.saveFilters[0], "AU files (*.au)|*.au|");
  // The dialog's own title, in the system's language.
  EXPECT_EQ(r.platform.saveRequests[0].title, nullptr);
  EXPECT_EQ(r.platform.saveRequests[1].title, nullptr);
  EXPECT_STREQ(r.platform.saveRequests[0].defaultExtension, "au");
  EXPECT_EQ(r.platform.files.files.at("voice.au"), "old");
}

// An encoding of the texts that is not UTF-8, as the Windows program's file
// names are: the code page 932 of a Japanese system, each character the code
// page has not escaped as frontend/escaped_names.h writes it.
std::string FromUtf8ToShiftJis(const char* utf8) {
  iconv_t cd = iconv_open("CP932", "UTF-8");
  std::string in = utf8;
  std::string out(in.size() * 2 + 4, '\0');
  char* from = in.data();
  std::size_t fromLeft = in.size();
  char* to = out.data();
  std::size_t toLeft = out.size();
  const std::size_t r = iconv(cd, &from, &fromLeft, &to, &toLeft);
  iconv_close(cd);
  EXPECT_NE(r, static_cast<std::size_t>(-1)) << utf8;
  out.resize(out.size() - toLeft);
  return out;
}

std::string ShiftJis(const std::string& utf8) {
  return FromUtf8ToShiftJis(utf8.c_str());
}

// Latin-1 holds no Japanese: each such character is an escape of five bytes.
std::string FromUtf8ToEscapedLatin1(const char* utf8) {
  std::string out;
  for (const auto* p = reinterpret_cast<const unsigned char*>(utf8); *p != 0;) {
    char32_t c = *p++;
    if (c >= 0xE0) {
      c = ((c & 0x0F) << 12) | ((p[0] & 0x3F) << 6) | (p[1] & 0x3F);
      p += 2;
    } else if (c >= 0xC0) {
      c = ((c & 0x1F) << 6) | (p[0] & 0x3F);
      p += 1;
    }
    if (c < 0xFF) {
      out += static_cast<char>(c);
    } else {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\xFF%04X", static_cast<unsigned>(c));
      out += escape;
    }
  }
  return out;
}

std::size_t Latin1Width(const unsigned char*, std::size_t) {
  return 1;
}

std::size_t EscapedLatin1Width(const unsigned char* text, std::size_t available) {
  return EscapedCharWidth(text, available, Latin1Width);
}

// The Windows program's run on a Japanese system: the boxes carry the very
// Shift-JIS bytes of the texts, and the missing file's 512-byte message
// counts the text's Shift-JIS bytes, as it always did.
TEST(WindowsTexts, OnAJapaneseSystemTheyAreTheShiftJisBytes) {
  const UserTexts japanese(Language::kJapanese,
                           NarrowEncoding{ShiftJisCharWidth, FromUtf8ToShiftJis});
  const std::string suffix = ShiftJis(expected::kNotFoundSuffix);
  ASSERT_EQ(suffix.size(), 29u);
  const std::string stem(511 - 29 - 1, 'y');  // one byte short of the room
  EXPECT_EQ(RefusalText(Refusal::kNotFound,
                        (stem + "\x83\x5C"
                                "a")
                            .c_str(),
                        japanese),
            stem + suffix);
  EXPECT_EQ(RefusalText(Refusal::kNotFound, (stem + "a\x83\x5C").c_str(), japanese),
            stem + "a" + suffix);
  EXPECT_EQ(RefusalText(Refusal::kNotWave, "x.wav", japanese), ShiftJis(expected::kNotWave));
  EXPECT_EQ(RefusalText(Refusal::kNameTooLong, "x.wav", japanese),
            "x.wav" + ShiftJis(expected::kNameTooLongSuffix));

  FakePlatform platform;
  WindowsHost host(platform.Calls(), true, japanese);
  host.SetWindows(kProgressWindow, kProgressFrame);
  host.SaveFailed("x.au", SaveFailure{});
  EXPECT_EQ(platform.calls.back(), Box(0x30, "x.au" + ShiftJis(expected::kAccessSuffix)));
  host.RunStarting(1);
  host.stopRequested.store(true);
  host.ConfirmStop();
  EXPECT_EQ(platform.calls.back(), Box(0x4, ShiftJis(expected::kAbortQuestion)));
  host.ChooseOtherName("x.au");
  EXPECT_EQ(std::string(platform.saveRequests.back().title), ShiftJis(expected::kSaveAsTitle));
  EXPECT_EQ(platform.saveFilters.back(), "au format(*.au)|*.au|");
}

// On a system whose code page holds no Japanese, a Japanese text is escaped
// whole, and the missing file's message makes room for its longer bytes.
TEST(WindowsTexts, WhereTheCodePageHoldsNoJapaneseTheyAreEscaped) {
  const UserTexts japanese(Language::kJapanese,
                           NarrowEncoding{EscapedLatin1Width, FromUtf8ToEscapedLatin1});
  const std::string suffix = FromUtf8ToEscapedLatin1(expected::kNotFoundSuffix);
  ASSERT_EQ(suffix.size(), 1u + 14u * 5u);
  // A name with é at the cut, which Latin-1 holds in one byte.
  const std::string stem(511 - suffix.size() - 1, 'n');
  EXPECT_EQ(RefusalText(Refusal::kNotFound, (stem + "\xE9\xE9").c_str(), japanese),
            stem + "\xE9" + suffix);
  const std::string abort = FromUtf8ToEscapedLatin1(expected::kAbortQuestion);
  EXPECT_EQ(abort.substr(0, 5),
            "\xFF"
            "5909");  // 変
  EXPECT_EQ(
      Utf16FromName(
          abort, CodePage{[](char16_t u) { return std::string(1, static_cast<char>(u)); },
                          [](std::string_view b) { return std::u16string(b.begin(), b.end()); }}),
      u"変換を中断しますか？");

  // English needs no escape anywhere.
  const UserTexts english(Language::kEnglish,
                          NarrowEncoding{EscapedLatin1Width, FromUtf8ToEscapedLatin1});
  EXPECT_EQ(RefusalText(Refusal::kNotFound, "a.wav", english),
            std::string("a.wav") + english::kNotFoundSuffix);
}

}  // namespace
}  // namespace tobrino::testing
