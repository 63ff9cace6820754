#include <gtest/gtest.h>

#include <string>

#include "shell/ini_file.h"

namespace tobrino {
namespace {

struct SetCase {
  const char* what;
  std::string before;
  const char* section;
  const char* key;
  const char* value;
  const char* newline;  // for a content without a line ending of its own
  std::string after;
};

const SetCase kSetCases[] = {
    {"empty file, LF", "", "Parameters", "Message", "1", "\n", "[Parameters]\nMessage=1\n"},
    {"empty file, CRLF", "", "Parameters", "Message", "1", "\r\n", "[Parameters]\r\nMessage=1\r\n"},
    {"replaced in place, CRLF kept", "[Parameters]\r\nMessage=0\r\nConvertToMono=0\r\n",
     "Parameters", "Message", "1", "\n", "[Parameters]\r\nMessage=1\r\nConvertToMono=0\r\n"},
    {"names regardless of case, blanks and spelling kept", "[ parameters ]\nMESSAGE = 2 \nx=1\n",
     "Parameters", "Message", "1", "\n", "[ parameters ]\nMESSAGE = 1 \nx=1\n"},
    {"empty value filled before the CR", "[Parameters]\r\nMessage=\r\n", "Parameters", "Message",
     "0", "\n", "[Parameters]\r\nMessage=0\r\n"},
    {"value of several bytes replaced whole", "[Parameters]\nMessage=-12abc\n", "Parameters",
     "Message", "1", "\n", "[Parameters]\nMessage=1\n"},
    {"first of two equal keys", "[Parameters]\nMessage=0\nMessage=0\n", "Parameters", "Message",
     "1", "\n", "[Parameters]\nMessage=1\nMessage=0\n"},
    {"missing key after the last entry, before blank lines and the next section's comment",
     "[Parameters]\nWarnOverWrite=1\n\n; other things\n[Other]\nx=1\n", "Parameters", "Message",
     "0", "\r\n", "[Parameters]\nWarnOverWrite=1\nMessage=0\n\n; other things\n[Other]\nx=1\n"},
    {"missing key after a lone header", "[Parameters]\r\n", "Parameters", "Message", "1", "\n",
     "[Parameters]\r\nMessage=1\r\n"},
    {"a comment is no entry: the key goes after the header", "[Parameters]\n;Message=0\n",
     "Parameters", "Message", "1", "\n", "[Parameters]\nMessage=1\n;Message=0\n"},
    {"last line without a line feed keeps it when replaced", "[Parameters]\nMessage=0",
     "Parameters", "Message", "1", "\r\n", "[Parameters]\nMessage=1"},
    {"last line without a line feed gets one when a key follows it",
     "[Parameters]\nWarnOverWrite=1", "Parameters", "Message", "1", "\r\n",
     "[Parameters]\nWarnOverWrite=1\nMessage=1\n"},
    {"missing section at the end, in the file's own line ending", "[Other]\r\nx=1", "Parameters",
     "Message", "1", "\n", "[Other]\r\nx=1\r\n[Parameters]\r\nMessage=1\r\n"},
    {"a key of another section is not touched", "[Other]\nMessage=0\n", "Parameters", "Message",
     "1", "\n", "[Other]\nMessage=0\n[Parameters]\nMessage=1\n"},
    {"the first of two sections of the name", "[Parameters]\nA=1\n[parameters]\nMessage=0\n",
     "Parameters", "Message", "1", "\n", "[Parameters]\nA=1\nMessage=1\n[parameters]\nMessage=0\n"},
    {"a key before any section is not the section's", "Message=0\n[Parameters]\n", "Parameters",
     "Message", "1", "\n", "Message=0\n[Parameters]\nMessage=1\n"},
    {"a line without its closing bracket is no header", "[Parameters\nMessage=0\n", "Parameters",
     "Message", "1", "\n", "[Parameters\nMessage=0\n[Parameters]\nMessage=1\n"},
    {"section at the end of the file, key appended there", "; top\n[A]\nk=v\n[Parameters]\nM=1\n",
     "Parameters", "Message", "0", "\n", "; top\n[A]\nk=v\n[Parameters]\nM=1\nMessage=0\n"},
    {"Shift-JIS bytes and odd lines elsewhere survive",
     "; \x83\x5C\x83\x74\x83\x67\r\n[Parameters]\r\n  junk line  \r\nMessage=1\r\n\r\n",
     "Parameters", "Message", "0", "\n",
     "; \x83\x5C\x83\x74\x83\x67\r\n[Parameters]\r\n  junk line  \r\nMessage=0\r\n\r\n"},
};

TEST(IniWriter, SetsAValueAndKeepsEveryOtherByte) {
  for (const SetCase& c : kSetCases) {
    const std::string after = ini::SetValue(c.before, c.section, c.key, c.value, c.newline);
    EXPECT_EQ(after, c.after) << c.what;
    // The reader then finds what was written.
    const auto read = ini::FindValue(after, c.section, c.key);
    ASSERT_TRUE(read.has_value()) << c.what;
    EXPECT_EQ(*read, c.value) << c.what;
  }
}

TEST(IniWriter, OtherKeysReadTheSameAfterAWrite) {
  const std::string before =
      "[Parameters]\r\nWarnOverWrite=2\r\nMessage=abc\r\n[Extra]\r\nMessage=7\r\n";
  const std::string after = ini::SetValue(before, "Parameters", "ConvertToMono", "1", "\n");
  const struct {
    const char* section;
    const char* key;
  } others[] = {{"Parameters", "WarnOverWrite"}, {"Parameters", "Message"}, {"Extra", "Message"}};
  for (const auto& o : others) {
    EXPECT_EQ(ini::FindValue(after, o.section, o.key), ini::FindValue(before, o.section, o.key))
        << o.section << "/" << o.key;
  }
  EXPECT_EQ(after,
            "[Parameters]\r\nWarnOverWrite=2\r\nMessage=abc\r\nConvertToMono=1\r\n"
            "[Extra]\r\nMessage=7\r\n");
}

TEST(IniWriter, WritingTheSameValueTwiceChangesNothingMore) {
  const std::string once = ini::SetValue("; c\n", "Parameters", "Message", "1", "\n");
  EXPECT_EQ(ini::SetValue(once, "Parameters", "Message", "1", "\n"), once);
}

}  // namespace
}  // namespace tobrino
