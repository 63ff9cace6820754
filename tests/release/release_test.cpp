// The release archive of the cross build: exactly tobrino.exe and readme.txt,
// the exe the one built, readme.txt in UTF-8 with a byte-order mark and CRLF
// line ends, naming the version, the copyright notice and every message the
// program shows, in Japanese and in English.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frontend/run_texts.h"
#include "frontend/texts.h"
#include "settings/texts.h"
#include "tests/support/files.h"
#include "tests/support/zip_reading.h"

namespace tobrino::testing {
namespace {

// Loads the archive a single time, before the tests run, into two constants: its raw bytes and the
// reading made from them, in that order because the second is built from the first. The fixture's
// set-up stops a test early when the bytes are empty or the reading reports a problem. The tests
// then look entries up by name and check the packing, the readme's encoding and the readme's
// wording, with two helpers for UTF-8 and for searching line by line. The tests share just this
// constant data, so they can run in any order.
const std::string kArchiveBytes = ReadFile(TOBRINO_RELEASE_ARCHIVE);
const ZipReading kArchive = ReadZip(kArchiveBytes);

class ReleaseArchive : public ::testing::Test {
 protected:
  // A fatal failure in SetUp makes googletest skip the test body, so the tests can use kArchive
  // without checking it again.
  void SetUp() override {
    ASSERT_FALSE(kArchiveBytes.empty()) << "no archive at " << TOBRINO_RELEASE_ARCHIVE
                                        << ": build the cross build's target release";
    ASSERT_TRUE(kArchive.problem.empty()) << kArchive.problem;
  }
  // The pointer leads into kArchive and stays valid for the whole run. It is null when no entry
  // has the name, so callers assert on it before they dereference it.
  static const ZipEntry* Entry(const std::string& name) {
    for (const ZipEntry& e : kArchive.entries) {
      if (e.name == name) return &e;
    }
    return nullptr;
  }
};

TEST_F(ReleaseArchive, HoldsTheProgramAndTheReadmeOnly) {
  std::vector<std::string> names;
  for (const ZipEntry& e : kArchive.entries) names.push_back(e.name);
  // Vector equality also compares order and count: the readme must come first, and an extra or
  // repeated entry fails.
  EXPECT_EQ(names, (std::vector<std::string>{"readme.txt", "tobrino.exe"}));
  const ZipEntry* exe = Entry("tobrino.exe");
  ASSERT_NE(exe, nullptr);
  const std::string built = ReadFile(TOBRINO_EXE);
  // Two empty strings would compare equal, so an unread program must fail here first.
  ASSERT_FALSE(built.empty()) << TOBRINO_EXE;
  // Comparing inside EXPECT_TRUE keeps a mismatch from printing both binaries, as EXPECT_EQ would.
  EXPECT_TRUE(exe->data == built) << "tobrino.exe is the cross build's program";
  EXPECT_EQ(exe->method, 8u) << "deflated";
  for (const ZipEntry& e : kArchive.entries) {
    EXPECT_EQ(e.time, kArchive.entries[0].time) << e.name << ": one date for all";
    EXPECT_EQ(e.date, kArchive.entries[0].date) << e.name << ": one date for all";
    EXPECT_EQ(e.localExtra + e.centralExtra, 0u) << e.name << ": no extra fields";
    EXPECT_EQ(e.externalAttributes, 0u) << e.name << ": no owner or permissions";
  }
}

// Whether `text` is well-formed UTF-8 (no overlong forms, no surrogates).
bool IsUtf8(const std::string& text, std::size_t& bad) {
  for (std::size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    // The high bits of the lead byte give the length: 0xE3 >> 4 is 14, so three bytes. A stray
    // continuation byte such as 0x80 matches no case and gets 0.
    const int length = c < 0x80         ? 1
                       : (c >> 5) == 6  ? 2
                       : (c >> 4) == 14 ? 3
                       : (c >> 3) == 30 ? 4
                                        : 0;
    // Checking the end here keeps the reads of text[i + k] below in range.
    if (length == 0 || i + length > text.size()) {
      bad = i;
      return false;
    }
    // Keeps the payload bits of the lead byte: for length 3 the mask is 0x0F, and 0xE3 gives 3.
    // Length 1 is apart because its mask would drop bit 6.
    std::uint32_t code = length == 1 ? c : c & (0x7F >> length);
    for (int k = 1; k < length; ++k) {
      const auto d = static_cast<unsigned char>(text[i + k]);
      if ((d >> 6) != 2) {
        bad = i;
        return false;
      }
      // Each continuation byte adds six bits: E3 81 82 goes from 3 to 0xC1 to 0x3042.
      code = code << 6 | (d & 0x3F);
    }
    const std::uint32_t least[5] = {0, 0, 0x80, 0x800, 0x10000};
    // C0 80 decodes to 0, below the 0x80 that two bytes require, and ED A0 80 decodes to the
    // surrogate 0xD800: both are refused, with `bad` at the lead byte.
    if (code < least[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
      bad = i;
      return false;
    }
    i += static_cast<std::size_t>(length);
  }
  return true;
}

TEST_F(ReleaseArchive, TheReadmeIsUtf8WithAByteOrderMarkAndCrlf) {
  const ZipEntry* readme = Entry("readme.txt");
  ASSERT_NE(readme, nullptr);
  const std::string& t = readme->data;
  // Also keeps t.size() - 2 below from wrapping round.
  ASSERT_GT(t.size(), 3u);
  EXPECT_EQ(t.substr(0, 3), "\xEF\xBB\xBF") << "a UTF-8 byte-order mark";
  EXPECT_EQ(t.find("\xEF\xBB\xBF", 3), std::string::npos) << "one byte-order mark only";
  std::size_t bad = 0;
  EXPECT_TRUE(IsUtf8(t, bad)) << "not UTF-8 at byte " << bad;
  int lines = 0;
  for (std::size_t i = 0; i < t.size(); ++i) {
    if (t[i] == '\n') {
      ++lines;
      // Together with the check on '\r' below, this pairs the two both ways.
      EXPECT_TRUE(i > 0 && t[i - 1] == '\r') << "a line feed without a carriage return at " << i;
    }
    if (t[i] == '\r') {
      EXPECT_TRUE(i + 1 < t.size() && t[i + 1] == '\n') << "a lone CR at " << i;
    }
    EXPECT_NE(t[i], '\t') << "a tab at byte " << i;
  }
  EXPECT_GT(lines, 100);
  EXPECT_EQ(t.substr(t.size() - 2), "\r\n") << "the last line ends too";
  EXPECT_EQ(t.find('@'), std::string::npos) << "a placeholder left unfilled";
}

// Every line of `text` (split at its line feeds) stands in the readme.
void ExpectMentioned(const std::string& readme, const std::string& text, const std::string& what) {
  std::size_t from = 0;
  // With `<=`, a text ending in a line feed gets one last, empty line. For "\nab" the lines are ""
  // and "ab", then `from` is 4 and the loop ends.
  while (from <= text.size()) {
    const std::size_t end = std::min(text.find('\n', from), text.size());
    const std::string line = text.substr(from, end - from);
    // An empty string is found in every text, so searching for it would prove nothing.
    if (!line.empty()) {
      EXPECT_NE(readme.find(line), std::string::npos) << what << ": \"" << line << "\"";
    }
    from = end + 1;
  }
}

TEST_F(ReleaseArchive, TheReadmeNamesTheVersionTheNoticeAndEveryMessage) {
  const ZipEntry* readme = Entry("readme.txt");
  ASSERT_NE(readme, nullptr);
  const std::string& t = readme->data;
  ExpectMentioned(t, std::string("Tobrino ") + TOBRINO_VERSION, "the version");
  // In each of its languages.
  const struct {
    const char* name;
    const Text* text;
  } messages[] = {
      {"kAuthorNotice", &text::kAuthorNotice},
      {"kAbortQuestion", &text::kAbortQuestion},
      {"kFinished", &text::kFinished},
      {"kNotFoundSuffix", &text::kNotFoundSuffix},
      {"kCannotRead", &text::kCannotRead},
      {"kNotWave", &text::kNotWave},
      {"kUnsupported", &text::kUnsupported},
      {"kOutOfMemory", &text::kOutOfMemory},
      {"kNameTooLongSuffix", &text::kNameTooLongSuffix},
      {"kExistsSuffix", &text::kExistsSuffix},
      {"kAccessSuffix", &text::kAccessSuffix},
      {"kSameOutputSuffix", &text::kSameOutputSuffix},
      {"kNoWaveFilesSuffix", &text::kNoWaveFilesSuffix},
      {"kFolderUnreadableSuffix", &text::kFolderUnreadableSuffix},
      {"kSaveAsTitle", &text::kSaveAsTitle},
      {"kCreateFailed", &text::kCreateFailed},
      {"kAbortButton", &text::kAbortButton},
      {"kWarnOverWriteBox", &text::kWarnOverWriteBox},
      {"kMessageBox", &text::kMessageBox},
      {"kConvertToMonoBox", &text::kConvertToMonoBox},
      {"kVersionButton", &text::kVersionButton},
      {"kCancelButton", &text::kCancelButton},
      {"kApplyButton", &text::kApplyButton},
      {"kOutputIsInputSuffix", &text::kOutputIsInputSuffix},
      {"kNameIsInputSuffix", &text::kNameIsInputSuffix},
      {"kNothingSavedSuffix", &text::kNothingSavedSuffix},
  };
  // The expectations are not fatal, so one run reports every missing text.
  for (const auto& m : messages) {
    ExpectMentioned(t, m.text->japanese, std::string(m.name) + " in Japanese");
    ExpectMentioned(t, m.text->english, std::string(m.name) + " in English");
  }
  for (const char* key : {"[Parameters]", "WarnOverWrite", "Message", "ConvertToMono",
                          "StandardMuLaw", "au.ini", "shell:sendto"}) {
    ExpectMentioned(t, key, "the settings and Send to");
  }
}

}  // namespace
}  // namespace tobrino::testing
