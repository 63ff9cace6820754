#include <gtest/gtest.h>

#include "shell/command_line.h"
#include "shell/ini_file.h"
#include "shell/settings_file.h"

namespace tobrino {
namespace {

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

}  // namespace
}  // namespace tobrino
