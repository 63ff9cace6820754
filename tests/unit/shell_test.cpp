#include <gtest/gtest.h>

#include "frontend/command_line.h"
#include "settings_file/au_ini.h"
#include "settings_file/ini_file.h"
#include "tests/support/ini_numbers.h"
#include "tests/support/shift_jis.h"
#include "tests/support/utf16.h"

namespace tobrino {
namespace {

using testing::ShiftJisCharWidth;

TEST(CommandLineText, TakesWhatFollowsTheProgramName) {
  const struct {
    const char* line;
    const char* text;
  } cases[] = {
      {"tobrino.exe", ""},
      {"tobrino.exe   \t ", ""},
      {"\"C:\\Program Files\\tobrino.exe\"", ""},
      {"tobrino.exe voice.wav", "voice.wav"},
      // Inner and trailing blanks stay.
      {"\"C:\\Tools\\tobrino.exe\"  C:\\My Music\\voice.wav  ", "C:\\My Music\\voice.wav  "},
      // Quotes around the path belong to the text.
      {"tobrino.exe \"C:\\My Music\\voice.wav\"", "\"C:\\My Music\\voice.wav\""},
      // No closing quote: all of it is the program name.
      {"\"C:\\Tools\\tobrino.exe voice.wav", ""},
      // Text right after the closing quote.
      {"\"tobrino.exe\"voice.wav", "voice.wav"},
      // Control bytes count as blanks after the name.
      {"tobrino.exe\x01\x1F voice.wav", "voice.wav"},
      {"", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CommandLineText(c.line, ShiftJisCharWidth), c.text) << c.line;
  }
}

TEST(CommandLineText, DoubleByteCharacterInAQuotedNameKeepsItsSecondByte) {
  // 0x83 0x22 is not a valid pair, but a lead byte takes the byte after it
  // whatever it is: the quote that follows the lead byte does not end the name.
  const std::string line = "\"C:\\\x83\x22\\tobrino.exe\" x.wav";
  EXPECT_EQ(CommandLineText(line, ShiftJisCharWidth), "x.wav");
  // ソ (0x83 0x5C) in a folder name.
  EXPECT_EQ(CommandLineText("\"C:\\\x83\x5C\\t.exe\" a.wav", ShiftJisCharWidth), "a.wav");
  // A lead byte at the very end does not run past the text.
  EXPECT_EQ(CommandLineText("\"abc\x83", ShiftJisCharWidth), "");
}

TEST(WavPathFromCommandText, QuotedPathLosesItsQuotes) {
  const struct {
    const char* text;
    const char* path;
  } cases[] = {
      {"\"C:\\My Music\\voice.wav\"", "C:\\My Music\\voice.wav"},
      {"\"C:\\My Music\\voice.wav\" extra", "C:\\My Music\\voice.wav"},
      {"\"C:\\unclosed.wav", "C:\\unclosed.wav"},
      {"\"\"", ""},
      {"C:\\My Music\\voice.wav  ", "C:\\My Music\\voice.wav  "},
      {"voice.wav \"x\"", "voice.wav \"x\""},
  };
  for (const auto& c : cases) EXPECT_EQ(WavPathFromCommandText(c.text), c.path) << c.text;
}

TEST(IniPath, ExecutableDirectoryPlusName) {
  EXPECT_EQ(IniPathFromModulePath("C:\\Tools\\tobrino.exe", '\\', ShiftJisCharWidth),
            "C:\\Tools\\au.ini");
  EXPECT_EQ(IniPathFromModulePath("C:\\tobrino.exe", '\\', ShiftJisCharWidth), "C:\\au.ini");
  EXPECT_EQ(IniPathFromModulePath("tobrino.exe", '\\', ShiftJisCharWidth), "au.ini");
  EXPECT_EQ(IniPathFromModulePath("", '\\', ShiftJisCharWidth), "au.ini");
  EXPECT_EQ(IniPathFromModulePath("/usr/local/bin/tobrino", '/', Utf8CharWidth),
            "/usr/local/bin/au.ini");
  // The result and its terminator must fit 1024 bytes.
  const std::string fits = std::string(1016, 'd') + "\\t.exe";  // 1017 + "au.ini" = 1023
  ASSERT_TRUE(IniPathFromModulePath(fits, '\\', ShiftJisCharWidth).has_value());
  EXPECT_EQ(IniPathFromModulePath(fits, '\\', ShiftJisCharWidth)->size(), 1023u);
  const std::string tooLong = std::string(1017, 'd') + "\\t.exe";
  EXPECT_FALSE(IniPathFromModulePath(tooLong, '\\', ShiftJisCharWidth).has_value());
  // The second byte of ソ (0x83 0x5C) is not a folder separator.
  EXPECT_EQ(IniPathFromModulePath("C:\\Tools\\\x83\x5C.exe", '\\', ShiftJisCharWidth),
            "C:\\Tools\\au.ini");
  EXPECT_EQ(IniPathFromModulePath("C:\\\x83\x5C\\t.exe", '\\', ShiftJisCharWidth),
            "C:\\\x83\x5C\\au.ini");
}

TEST(IniReader, NumbersAsThePrivateProfileReadsThem) {
  const struct {
    const char* value;
    std::int32_t number;
  } cases[] = {{"1", 1},  {"2", 2},     {"0", 0},          {"-1", -1},
               {"+7", 7}, {"  12", 12}, {"12abc", 12},     {"abc", 0},
               {"-", 0},  {"0x10", 0},  {"4294967297", 1}, {"-2147483648", INT32_MIN}};
  for (const auto& c : cases) EXPECT_EQ(ini::ParseInt(c.value), c.number) << c.value;
}

TEST(IniReader, FindsKeysOfTheSectionRegardlessOfCase) {
  const std::string ini =
      "; settings\r\n"
      "[Other]\r\n"
      "Message=5\r\n"
      "[ parameters ]\r\n"
      "warnoverwrite = 2 \r\n"
      "MESSAGE=\r\n"
      "  ConvertToMono=abc\r\n"
      "[Later]\n"
      "Extra=1\n";
  EXPECT_EQ(ini::GetInt(ini, "Parameters", "WarnOverWrite", 9), 2);
  EXPECT_EQ(ini::GetInt(ini, "Parameters", "Message", 9), 9);  // empty value: the default
  EXPECT_EQ(ini::GetInt(ini, "Parameters", "ConvertToMono", 9), 0);
  EXPECT_EQ(ini::GetInt(ini, "Parameters", "Extra", 9), 9);  // another section's key
  EXPECT_EQ(ini::GetInt(ini, "Missing", "Message", 9), 9);
  EXPECT_EQ(ini::GetInt("", "Parameters", "Message", 9), 9);
}

TEST(IniReader, OnePairOfEqualQuotesAroundAValueIsNotPartOfIt) {
  // value as written after "WarnOverWrite=", the value found, its number with
  // the fallback 9
  const struct {
    const char* written;
    const char* found;
    std::int32_t number;
  } cases[] = {
      {"\"1\"", "1", 1},
      {"'1'", "1", 1},
      {" \"1\" ", "1", 1},  // blanks outside the quotes go first
      {"\t\"1\"\t", "1", 1},
      {"\" 1 \"", " 1 ", 1},  // blanks inside stay; the number skips them
      {"\"\t1\"", "\t1", 1},
      {"\"-1\"", "-1", -1},
      {"\"+3\"", "+3", 3},
      {"'0'", "0", 0},
      {"\"12abc\"", "12abc", 12},
      {"\"abc\"", "abc", 0},
      {"\" \"", " ", 0},
      {"\"\"", "", 9},  // nothing inside: as an empty value
      {"''", "", 9},
      // Quotes on one side only, or two different ones, stay.
      {"\"1", "\"1", 0},
      {"1\"", "1\"", 1},
      {"'1", "'1", 0},
      {"1'", "1'", 1},
      {"\"1'", "\"1'", 0},
      {"'1\"", "'1\"", 0},
      {"\"", "\"", 0},
      // Only the outermost pair, and only around the whole value.
      {"\"\"1\"\"", "\"1\"", 0},
      {"\"2\" x", "\"2\" x", 0},
      {"\"1\" ;c", "\"1\" ;c", 0},
      {"x\"1\"", "x\"1\"", 0},
  };
  for (const auto& c : cases) {
    const std::string ini = std::string("[Parameters]\r\nWarnOverWrite=") + c.written + "\r\n";
    const auto found = ini::FindValue(ini, "Parameters", "WarnOverWrite");
    ASSERT_TRUE(found.has_value()) << c.written;
    EXPECT_EQ(*found, c.found) << c.written;
    EXPECT_EQ(ini::GetInt(ini, "Parameters", "WarnOverWrite", 9), c.number) << c.written;
  }
}

TEST(IniReader, FilesInEachEncodingAsThePrivateProfileReadsThem) {
  using testing::kUtf8Mark;
  using testing::Utf16Be;
  using testing::Utf16Le;
  const std::string body = "[Parameters]\r\nWarnOverWrite=1\r\nMessage=2\r\n";
  const std::u16string body16 = u"[Parameters]\r\nWarnOverWrite=1\r\nMessage=2\r\n";
  // WarnOverWrite and Message read with the fallback 9.
  const struct {
    const char* what;
    std::string file;
    std::int32_t warn;
    std::int32_t message;
  } cases[] = {
      {"ANSI", body, 1, 2},
      {"UTF-8 mark", kUtf8Mark + body, 1, 2},
      {"UTF-8 mark, LF", std::string(kUtf8Mark) + "[Parameters]\nWarnOverWrite=1\nMessage=2\n", 1,
       2},
      {"UTF-8 mark, quoted values",
       std::string(kUtf8Mark) + "[Parameters]\r\nWarnOverWrite=\"1\"\r\nMessage='2'\r\n", 1, 2},
      {"UTF-8 mark before another section", std::string(kUtf8Mark) + "[Other]\r\nx=1\r\n" + body, 1,
       2},
      {"UTF-8 mark alone", kUtf8Mark, 9, 9},
      // A second mark, or one that is not the file's first bytes, belongs to
      // the line's text: that line is no header.
      {"two UTF-8 marks", kUtf8Mark + std::string(kUtf8Mark) + body, 9, 9},
      {"UTF-8 mark on the second line", "; c\r\n" + std::string(kUtf8Mark) + body, 9, 9},
      {"UTF-16 LE", Utf16Le(body16), 1, 2},
      {"UTF-16 BE", Utf16Be(body16), 1, 2},
      {"UTF-16 LE, LF", Utf16Le(u"[Parameters]\nWarnOverWrite=1\nMessage=2\n"), 1, 2},
      {"UTF-16 LE, quoted values", Utf16Le(u"[Parameters]\r\nWarnOverWrite=\"1\"\r\nMessage='2'"),
       1, 2},
      {"UTF-16 LE, an odd last byte", Utf16Le(body16) + "x", 1, 2},
      {"UTF-16 LE, Japanese around",
       Utf16Le(u"; 設定 \U0001F3B5\r\n[Parameters]\r\n"
               u"WarnOverWrite=ソ\r\nMessage=2\r\n"),
       0, 2},
      {"UTF-16 LE mark alone", testing::kUtf16LeMark, 9, 9},
      {"UTF-16 BE mark alone", testing::kUtf16BeMark, 9, 9},
      // Without a mark UTF-16 is taken as ANSI bytes: nothing is found.
      {"UTF-16 LE without a mark", testing::Utf16Bytes(body16, false), 9, 9},
      {"UTF-16 BE without a mark", testing::Utf16Bytes(body16, true), 9, 9},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(testing::GetFileInt(c.file, "Parameters", "WarnOverWrite", 9), c.warn) << c.what;
    EXPECT_EQ(testing::GetFileInt(c.file, "Parameters", "Message", 9), c.message) << c.what;
  }
}

TEST(RunSettingsFile, ReadsEveryEncodingAndQuotedValues) {
  const struct {
    const char* what;
    std::string file;
    std::int32_t fallback;
    const char* flags;  // WarnOverWrite, Message, ConvertToMono
  } cases[] = {
      // Quotes no longer turn a flag off: the overwrite question stays.
      {"quoted", "[Parameters]\r\nWarnOverWrite=\"1\"\r\nMessage='1'\r\nConvertToMono=\"0\"\r\n", 1,
       "110"},
      {"UTF-8 mark, settings window",
       "\xEF\xBB\xBF[Parameters]\r\nWarnOverWrite=1\r\nMessage=1\r\n", 0, "110"},
      {"UTF-16 LE, converter",
       testing::Utf16Le(u"[Parameters]\r\nWarnOverWrite=0\r\nMessage=\"0\"\r\n"), 1, "001"},
      {"UTF-16 BE, settings window", testing::Utf16Be(u"[Parameters]\r\nConvertToMono=2\r\n"), 0,
       "001"},
  };
  for (const auto& c : cases) {
    const RunSettings read = ReadRunSettings(c.file, c.fallback);
    EXPECT_EQ(std::to_string(read.WarnOverWrite) + std::to_string(read.Message) +
                  std::to_string(read.ConvertToMono),
              c.flags)
        << c.what;
  }
}

TEST(RunSettingsFile, FlagsAreOnAboveZero) {
  const std::string ini = "[Parameters]\nWarnOverWrite=2\nMessage=-1\nConvertToMono=0\n";
  const RunSettings read = ReadRunSettings(ini, 1);
  EXPECT_EQ(read.WarnOverWrite, 1);
  EXPECT_EQ(read.Message, 0);
  EXPECT_EQ(read.ConvertToMono, 0);

  // Missing keys and a missing file take the mode's default.
  const RunSettings converter = ReadRunSettings(std::string("[Parameters]\nMessage=0\n"), 1);
  EXPECT_EQ(converter.WarnOverWrite, 1);
  EXPECT_EQ(converter.Message, 0);
  EXPECT_EQ(converter.ConvertToMono, 1);
  const RunSettings none = ReadRunSettings(std::nullopt, 1);
  EXPECT_EQ(none.WarnOverWrite + none.Message + none.ConvertToMono, 3);
  const RunSettings window = ReadRunSettings(std::nullopt, 0);
  EXPECT_EQ(window.WarnOverWrite + window.Message + window.ConvertToMono, 0);
}

TEST(RunSettingsFile, StandardMuLawIsOffUnlessItsKeyIsAboveZero) {
  // Read like the other flags, but a missing key or file is off in the
  // converter too: the output stays what it was unless the user asks.
  const struct {
    const char* what;
    std::optional<std::string> file;
    std::int32_t fallback;
    std::int32_t standard;
  } cases[] = {
      {"no file, converter", std::nullopt, 1, 0},
      {"no key, converter", std::string("[Parameters]\nMessage=1\n"), 1, 0},
      {"no key, settings window", std::string("[Parameters]\n"), 0, 0},
      {"1", std::string("[Parameters]\nStandardMuLaw=1\n"), 1, 1},
      {"2, settings window", std::string("[Parameters]\nStandardMuLaw=2\n"), 0, 1},
      {"0", std::string("[Parameters]\nStandardMuLaw=0\n"), 1, 0},
      {"-1", std::string("[Parameters]\nStandardMuLaw=-1\n"), 1, 0},
      {"text", std::string("[Parameters]\nStandardMuLaw=yes\n"), 1, 0},
      {"quoted, any case", std::string("[parameters]\r\nstandardmulaw=\"1\"\r\n"), 1, 1},
      {"another section", std::string("[Other]\nStandardMuLaw=1\n"), 1, 0},
      {"UTF-16 LE", testing::Utf16Le(u"[Parameters]\r\nStandardMuLaw=1\r\n"), 1, 1},
  };
  for (const auto& c : cases) {
    const RunSettings read = ReadRunSettings(c.file, c.fallback);
    EXPECT_EQ(read.StandardMuLaw, c.standard) << c.what;
    // The three flags as before.
    EXPECT_EQ(read.ConvertToMono, c.fallback) << c.what;
  }
}

}  // namespace
}  // namespace tobrino
