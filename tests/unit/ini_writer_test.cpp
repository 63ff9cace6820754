/*
 * Checks that changing a setting in an INI file alters only the bytes that have to change.
 * SetValue works on the text alone, and FindValue reads the result back. DecodeFile splits a
 * file's bytes into encoding, text and a leftover byte, and EncodeFile joins them again.
 * SetFileValues is given whole files, mark included, so its cases cover decoding, setting and
 * encoding in one go. The tests are driven by tables of input and exact expected output, so a
 * stray blank, line ending or mark shows up as a difference.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "settings_file/ini_file.h"
#include "tests/support/ini_numbers.h"
#include "tests/support/utf16.h"

namespace tobrino {
namespace {

// Rows fill these fields by position, so a field added anywhere but at the end shifts the meaning
// of the existing rows.
struct SetCase {
  // Printed when a check fails; nothing else in the message names the row, so keep it distinct.
  const char* what;
  std::string before;
  const char* section;
  const char* key;
  const char* value;
  const char* newline;  // for a content without a line ending of its own
  // The whole content expected, not just the changed line, so damage elsewhere fails the row too.
  std::string after;
};

// Several rows pass a newline that differs from the one in the content, to prove that the
// content's own wins. For a missing key, "[Parameters]\nWarnOverWrite=1\n\n; other things\n" with
// "\r\n" passed gets "Message=0\n" straight after WarnOverWrite=1: LF as in the file, and ahead of
// the blank line and the comment. A last line without a line feed gets one only if something is
// added behind it; replacing its value leaves it open.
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
    // Has to be an assertion that ends the test, because the next line dereferences the result,
    // which is undefined when the key was not found.
    ASSERT_TRUE(read.has_value()) << c.what;
    EXPECT_EQ(*read, c.value) << c.what;
  }
}

// Message stands in two sections with different values, so a key put into the wrong section, or a
// value changed there, is noticed.
TEST(IniWriter, OtherKeysReadTheSameAfterAWrite) {
  const std::string before =
      "[Parameters]\r\nWarnOverWrite=2\r\nMessage=abc\r\n[Extra]\r\nMessage=7\r\n";
  // ConvertToMono is not there yet, so it goes in after Message=abc and before [Extra], with the
  // CRLF of the content in place of the "\n" passed.
  const std::string after = ini::SetValue(before, "Parameters", "ConvertToMono", "1", "\n");
  const struct {
    const char* section;
    const char* key;
  } others[] = {{"Parameters", "WarnOverWrite"}, {"Parameters", "Message"}, {"Extra", "Message"}};
  for (const auto& o : others) {
    // Compares two readings, which would also agree if the reader found the key in neither text;
    // the comparison of the full text below rules that out.
    EXPECT_EQ(ini::FindValue(after, o.section, o.key), ini::FindValue(before, o.section, o.key))
        << o.section << "/" << o.key;
  }
  EXPECT_EQ(after,
            "[Parameters]\r\nWarnOverWrite=2\r\nMessage=abc\r\nConvertToMono=1\r\n"
            "[Extra]\r\nMessage=7\r\n");
}

// The first call has to add both section and key, since the content is only a comment. The second
// must recognise what the first wrote and replace 1 by 1; if it did not, a second section or key
// would appear.
TEST(IniWriter, WritingTheSameValueTwiceChangesNothingMore) {
  const std::string once = ini::SetValue("; c\n", "Parameters", "Message", "1", "\n");
  EXPECT_EQ(ini::SetValue(once, "Parameters", "Message", "1", "\n"), once);
}

using testing::kUtf8Mark;
using testing::Utf16Be;
using testing::Utf16Bytes;
using testing::Utf16Le;

// Utf16Le and Utf16Be put the mark in front, while Utf16Bytes leaves it out, which is why its row
// is expected to be ANSI. Texts with a NUL inside are built with an explicit length, such as 6 for
// "[\0P\0]\0", because a string made from the bare literal would end at the first NUL.
TEST(IniFile, TellsTheEncodingByTheMarkAndEncodesBackTheVeryBytes) {
  const struct {
    const char* what;
    std::string file;
    ini::Encoding encoding;
    // The content without its mark. For UTF-16 it is converted to UTF-8, except that an unpaired
    // surrogate becomes three bytes of its own: D800 gives ED A0 80. Strict UTF-8 forbids that
    // form, but it lets the same unit be written back. For the other encodings the bytes are taken
    // as they are, valid or not.
    std::string text;
    // The last byte of a UTF-16 file with an odd number of bytes, which is half a unit and so
    // cannot be part of the text. Big-endian "k=1" followed by 7F gives the text "k=1" and 7F
    // here.
    std::string trailing;
  } cases[] = {
      {"empty", "", ini::Encoding::kAnsi, "", ""},
      {"ANSI with Shift-JIS", "; \x83\x5C\r\n[P]\r\n", ini::Encoding::kAnsi,
       "; \x83\x5C\r\n[P]\r\n", ""},
      {"UTF-8 mark", std::string(kUtf8Mark) + "[P]\n", ini::Encoding::kUtf8, "[P]\n", ""},
      {"UTF-8 mark, bytes that are not UTF-8 stay", std::string(kUtf8Mark) + "; \x83\x5C\xFF\r\n",
       ini::Encoding::kUtf8, "; \x83\x5C\xFF\r\n", ""},
      {"UTF-8 mark alone", kUtf8Mark, ini::Encoding::kUtf8, "", ""},
      {"a UTF-8 mark cut short", "\xEF\xBB", ini::Encoding::kAnsi, "\xEF\xBB", ""},
      {"UTF-16 LE", Utf16Le(u"[P]\r\nk=1"), ini::Encoding::kUtf16Le, "[P]\r\nk=1", ""},
      {"UTF-16 BE", Utf16Be(u"[P]\r\nk=1"), ini::Encoding::kUtf16Be, "[P]\r\nk=1", ""},
      {"UTF-16 LE mark alone", testing::kUtf16LeMark, ini::Encoding::kUtf16Le, "", ""},
      {"UTF-16 BE, odd last byte", Utf16Be(u"k=1") + "\x7F", ini::Encoding::kUtf16Be, "k=1",
       "\x7F"},
      {"UTF-16 LE, Japanese", Utf16Le(u"設定ソ"), ini::Encoding::kUtf16Le,
       "\xE8\xA8\xAD\xE5\xAE\x9A\xE3\x82\xBD", ""},
      {"UTF-16 LE, a pair of surrogates", Utf16Le(u"\U0001F3B5"), ini::Encoding::kUtf16Le,
       "\xF0\x9F\x8E\xB5", ""},
      {"UTF-16 LE, unpaired surrogates", Utf16Le(u"a\xD800z\xDC00\xDBFF"), ini::Encoding::kUtf16Le,
       "a\xED\xA0\x80z\xED\xB0\x80\xED\xAF\xBF", ""},
      {"UTF-16 BE, a low surrogate before a high one", Utf16Be(u"\xDC00\xD800"),
       ini::Encoding::kUtf16Be, "\xED\xB0\x80\xED\xA0\x80", ""},
      {"UTF-16 LE, NUL and U+FFFF", Utf16Le(std::u16string(u"a\0\xFFFF", 3)),
       ini::Encoding::kUtf16Le, std::string("a\0\xEF\xBF\xBF", 5), ""},
      {"UTF-16 without a mark is ANSI", Utf16Bytes(u"[P]", false), ini::Encoding::kAnsi,
       std::string("[\0P\0]\0", 6), ""},
  };
  for (const auto& c : cases) {
    const ini::FileText decoded = ini::DecodeFile(c.file);
    EXPECT_EQ(decoded.encoding, c.encoding) << c.what;
    EXPECT_EQ(decoded.text, c.text) << c.what;
    EXPECT_EQ(decoded.trailing, c.trailing) << c.what;
    // The round trip has to hold for malformed input as well, otherwise saving one setting would
    // alter unrelated parts of a user's file.
    EXPECT_EQ(ini::EncodeFile(decoded), c.file) << c.what;
  }
}

// Covers text that cannot have come from decoding UTF-16. Each byte that belongs to no valid
// sequence becomes its own U+FFFD: E3 82 cut short gives two, and F4 90 80 80 gives four. A valid
// byte after a broken sequence survives, as the z after E3 does.
TEST(IniFile, TextOfAUtf16FileThatIsNotUtf8BecomesReplacementCharacters) {
  const struct {
    const char* what;
    // A hex escape takes in all hex digits that follow it, so the letter after one here is z; an a
    // to f would become part of the number.
    std::string text;
    std::u16string units;
  } cases[] = {
      {"a stray continuation byte", "a\x80z", u"a\xFFFDz"},
      {"a byte that never starts a sequence", "\xFF", u"\xFFFD"},
      {"a sequence cut short", "a\xE3\x82", u"a\xFFFD\xFFFD"},
      {"a sequence broken by ASCII", "\xE3z", u"\xFFFDz"},
      {"an overlong NUL", "\xC0\x80", u"\xFFFD\xFFFD"},
      {"beyond U+10FFFF", "\xF4\x90\x80\x80", u"\xFFFD\xFFFD\xFFFD\xFFFD"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ini::EncodeFile({ini::Encoding::kUtf16Le, c.text, ""}), Utf16Le(c.units)) << c.what;
  }
}

// Unlike SetCase, this holds complete files, mark included, and may set several keys.
struct FileSetCase {
  const char* what;
  std::string before;
  // Applied in this order, which decides where missing keys end up: each new one goes behind those
  // added before it.
  std::vector<std::pair<std::string, std::string>> values;
  const char* newline;
  std::string after;
};

TEST(IniFile, SetsValuesInTheFilesOwnEncodingMarkAndLineEndings) {
  const std::string body = "[Parameters]\r\nWarnOverWrite=1\r\nMessage=2\r\n";
  // The same text as body, kept without a mark so that rows can append to it before Utf16Le adds
  // the single mark in front. Adding to the result of Utf16Le instead appends raw bytes, as the
  // row with the odd last byte does on purpose.
  const std::u16string body16 = u"[Parameters]\r\nWarnOverWrite=1\r\nMessage=2\r\n";
  // The name is also a literal prefix: without the plus sign, u8 directly before a quote would
  // start a UTF-8 literal instead of using this string.
  const std::string u8(kUtf8Mark);
  const FileSetCase cases[] = {
      {"UTF-8 mark: replaced in place, no second section",
       u8 + body,
       {{"WarnOverWrite", "0"}},
       "\n",
       u8 + "[Parameters]\r\nWarnOverWrite=0\r\nMessage=2\r\n"},
      {"UTF-8 mark: a key added to the section",
       u8 + body,
       {{"ConvertToMono", "0"}},
       "\n",
       u8 + body + "ConvertToMono=0\r\n"},
      {"UTF-8 mark: LF kept",
       u8 + "[Parameters]\nMessage=1\n",
       {{"Message", "0"}, {"A", "1"}},
       "\r\n",
       u8 + "[Parameters]\nMessage=0\nA=1\n"},
      {"UTF-8 mark alone: the section after the mark",
       u8,
       {{"Message", "1"}},
       "\r\n",
       u8 + "[Parameters]\r\nMessage=1\r\n"},
      {"UTF-8 mark: other bytes kept, UTF-8 or not",
       u8 + "; \xE8\xA8\xAD\xE5\xAE\x9A \x83\x5C\r\n[Parameters]\r\nMessage=\xE3\x82\xBD\r\n",
       {{"Message", "1"}},
       "\n",
       u8 + "; \xE8\xA8\xAD\xE5\xAE\x9A \x83\x5C\r\n[Parameters]\r\nMessage=1\r\n"},
      {"UTF-16 LE: replaced in place",
       Utf16Le(body16),
       {{"WarnOverWrite", "0"}},
       "\n",
       Utf16Le(u"[Parameters]\r\nWarnOverWrite=0\r\nMessage=2\r\n")},
      {"UTF-16 LE: a key added in UTF-16",
       Utf16Le(body16),
       {{"ConvertToMono", "0"}},
       "\n",
       Utf16Le(body16 + u"ConvertToMono=0\r\n")},
      {"UTF-16 LE: a section added in UTF-16",
       Utf16Le(u"[Other]\r\nx=1"),
       {{"Message", "1"}},
       "\n",
       Utf16Le(u"[Other]\r\nx=1\r\n[Parameters]\r\nMessage=1\r\n")},
      {"UTF-16 LE: LF kept",
       Utf16Le(u"[Parameters]\nMessage=2\n"),
       {{"Message", "0"}, {"WarnOverWrite", "1"}},
       "\r\n",
       Utf16Le(u"[Parameters]\nMessage=0\nWarnOverWrite=1\n")},
      {"UTF-16 LE mark alone",
       testing::kUtf16LeMark,
       {{"Message", "1"}},
       "\r\n",
       Utf16Le(u"[Parameters]\r\nMessage=1\r\n")},
      {"UTF-16 BE: the three keys",
       Utf16Be(u"[Parameters]\r\nMessage=2\r\n"),
       {{"WarnOverWrite", "1"}, {"Message", "0"}, {"ConvertToMono", "1"}},
       "\n",
       Utf16Be(u"[Parameters]\r\nMessage=0\r\nWarnOverWrite=1\r\nConvertToMono=1\r\n")},
      {"UTF-16 BE mark alone",
       testing::kUtf16BeMark,
       {{"Message", "0"}},
       "\n",
       Utf16Be(u"[Parameters]\nMessage=0\n")},
      {"UTF-16 LE: a quoted value replaced whole",
       Utf16Le(u"[Parameters]\r\nWarnOverWrite = \"1\" \r\n"),
       {{"WarnOverWrite", "0"}},
       "\n",
       Utf16Le(u"[Parameters]\r\nWarnOverWrite = 0 \r\n")},
      {"UTF-16 LE: Japanese, a surrogate pair and unpaired ones kept",
       Utf16Le(u"; 設定 \U0001F3B5 \xD800\r\n[Parameters]\r\nMessage=ソ\xDC00\r\n\xDBFF"),
       {{"Message", "1"}, {"A", "0"}},
       "\n",
       Utf16Le(u"; 設定 \U0001F3B5 \xD800\r\n[Parameters]\r\nMessage=1\r\n\xDBFF\r\nA=0\r\n")},
      // The odd byte is no character; it stays where it was, the file's last.
      {"UTF-16 LE: an odd last byte kept last",
       Utf16Le(body16) + "x",
       {{"ConvertToMono", "1"}},
       "\n",
       Utf16Le(body16 + u"ConvertToMono=1\r\n") + "x"},
      {"ANSI: a quoted value replaced whole, blanks kept",
       "[Parameters]\r\nWarnOverWrite = \"1\" \r\nMessage='1'\r\n",
       {{"WarnOverWrite", "0"}},
       "\n",
       "[Parameters]\r\nWarnOverWrite = 0 \r\nMessage='1'\r\n"},
  };
  for (const FileSetCase& c : cases) {
    std::string after = c.before;
    for (const auto& [key, value] : c.values) {
      // Every call gets the file produced by the one before, so the file is decoded and encoded
      // again for each key, and the mark must neither pile up nor get lost.
      after = ini::SetFileValues(after, "Parameters", {{key, value}}, c.newline);
    }
    EXPECT_EQ(after, c.after) << c.what;
    // The same, all in one call; and the reader then finds what was written.
    if (c.values.size() == 3) {
      // The braced list has a fixed number of pairs, hence the check for exactly three. Message is
      // replaced where it stands, while WarnOverWrite and then ConvertToMono are added behind it,
      // the same order as with single calls.
      EXPECT_EQ(ini::SetFileValues(c.before, "Parameters",
                                   {{c.values[0].first, c.values[0].second},
                                    {c.values[1].first, c.values[1].second},
                                    {c.values[2].first, c.values[2].second}},
                                   c.newline),
                c.after)
          << c.what;
    }
    for (const auto& [key, value] : c.values) {
      // The table writes only 0 and 1, so a reading that merely handed back the 9 would fail.
      // std::stoi throws on text that does not start with a number, so values in the table have to
      // be numeric.
      EXPECT_EQ(testing::GetFileInt(after, "Parameters", key, 9), std::stoi(value))
          << c.what << ": " << key;
    }
  }
}

}  // namespace
}  // namespace tobrino
