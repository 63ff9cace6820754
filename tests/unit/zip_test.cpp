// The tools' zip writer, read back with zlib.
#include "tools/zip.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "tests/support/zip_reading.h"

namespace tobrino::testing {
namespace {

// A DOS date packs the year since 1980 from bit 9, the month from bit 5 and the day below; a DOS
// time packs the hour from bit 11, the minute from bit 5 and half the seconds below. So 10:48:40
// ends in 20, and 10:48:41 gives the same value. Moments outside 1980 to 2107 are clamped to the
// nearest end.
TEST(ZipWriter, DosTimes) {
  const struct {
    std::int64_t epoch;
    const char* when;
    unsigned time;
    unsigned date;
  } cases[] = {
      {0, "1970: before 1980, the earliest there is", 0, 0 << 9 | 1 << 5 | 1},
      {315532800, "1980-01-01 00:00:00", 0, 0 << 9 | 1 << 5 | 1},
      {951782400, "2000-02-29 00:00:00, a leap day", 0, 20 << 9 | 2 << 5 | 29},
      {1767225600, "2026-01-01 00:00:00", 0, 46 << 9 | 1 << 5 | 1},
      {1797763720, "2026-12-20 10:48:40", 10 << 11 | 48 << 5 | 20, 46 << 9 | 12 << 5 | 20},
      {1797763721, "2026-12-20 10:48:41, to two seconds", 10 << 11 | 48 << 5 | 20,
       46 << 9 | 12 << 5 | 20},
      {4354819199, "2107-12-31 23:59:59, the latest there is", 23 << 11 | 59 << 5 | 29,
       127 << 9 | 12 << 5 | 31},
      {4389379200, "2109: after 2107, the latest there is", 23 << 11 | 59 << 5 | 29,
       127 << 9 | 12 << 5 | 31},
  };
  for (const auto& c : cases) {
    const zip::DosTime t = zip::DosTimeOf(c.epoch);
    EXPECT_EQ(t.time, c.time) << c.when;
    EXPECT_EQ(t.date, c.date) << c.when;
  }
}

// The standard fixes the output of mt19937 for a given seed, so the bytes are the same on every
// run and platform.
std::string RandomBytes(std::size_t n, unsigned seed) {
  std::mt19937 random(seed);
  std::string s(n, '\0');
  for (char& c : s) c = static_cast<char>(random() & 0xFF);
  return s;
}

TEST(ZipWriter, EntriesSortedDeflatedOrStoredAndReadBackWhole) {
  // Given out of name order, so that the sorting shows. In the readme text the escape \xBF ends at
  // the l, which is no hex digit; a letter from a to f there would be read as part of it.
  const std::vector<zip::Entry> given = {
      {"tobrino.exe", std::string(5000, 'M') + RandomBytes(3000, 1)},
      {"readme.txt", "\xEF\xBB\xBFline\r\nline\r\n"},
      {"docs/empty.txt", ""},
      {"noise.bin", RandomBytes(4096, 2)},
  };
  const std::int64_t epoch = 1797763720;
  const std::string archive = zip::Archive(given, epoch);
  const ZipReading read = ReadZip(archive);
  ASSERT_TRUE(read.problem.empty()) << read.problem;
  const struct {
    const char* name;
    std::size_t given;  // its place in `given`
    unsigned method;
  } expected[] = {
      {"docs/empty.txt", 2, 0},  // nothing to gain: stored
      {"noise.bin", 3, 0},
      {"readme.txt", 1, 0},
      {"tobrino.exe", 0, 8},
  };
  // Fatal on a mismatch, since the loop and entries[3] below index up to this count.
  ASSERT_EQ(read.entries.size(), std::size(expected));
  const zip::DosTime when = zip::DosTimeOf(epoch);
  for (std::size_t i = 0; i < std::size(expected); ++i) {
    const ZipEntry& e = read.entries[i];
    const std::string what = expected[i].name;
    EXPECT_EQ(e.name, expected[i].name) << "entry " << i;
    // Compared as a bool, so that a failure prints the name and not thousands of raw bytes.
    EXPECT_TRUE(e.data == given[expected[i].given].data) << what;
    EXPECT_EQ(e.method, expected[i].method) << what;
    EXPECT_EQ(e.time, when.time) << what;
    EXPECT_EQ(e.date, when.date) << what;
    EXPECT_EQ(e.flags, 0u) << what;
    EXPECT_EQ(e.versionNeeded, 20u) << what;
    EXPECT_EQ(e.versionMadeBy, 20u) << what << ": MS-DOS, 2.0";
    EXPECT_EQ(e.localExtra + e.centralExtra, 0u) << what << ": no extra fields";
    EXPECT_EQ(e.internalAttributes, 0u) << what;
    EXPECT_EQ(e.externalAttributes, 0u) << what << ": no owner, permission or attribute";
  }
  // The 5000 equal bytes shrink to almost nothing while the 3000 random ones do not, so about 3000
  // of the 8000 remain.
  EXPECT_LT(read.entries[3].storedSize, 4000u) << "the compressible entry is compressed";
}

TEST(ZipWriter, TheSameEntriesInAnyOrderGiveTheSameBytes) {
  const std::vector<zip::Entry> a = {{"b.txt", "bbb"}, {"a.txt", std::string(300, 'a')}};
  const std::vector<zip::Entry> b = {a[1], a[0]};
  EXPECT_EQ(zip::Archive(a, 1767225600), zip::Archive(b, 1767225600));
  // Two seconds is the smallest step sure to change a DOS time; 1767225601 would still pack to the
  // same value as 1767225600.
  EXPECT_NE(zip::Archive(a, 1767225600), zip::Archive(a, 1767225602)) << "the date is written";
}

TEST(ZipWriter, AnEmptyArchive) {
  const std::string archive = zip::Archive({}, 0);
  // An end of central directory record without a comment takes 22 bytes, and with no entries
  // nothing else is written.
  EXPECT_EQ(archive.size(), 22u);
  const ZipReading read = ReadZip(archive);
  EXPECT_TRUE(read.problem.empty()) << read.problem;
  EXPECT_TRUE(read.entries.empty());
}

}  // namespace
}  // namespace tobrino::testing
