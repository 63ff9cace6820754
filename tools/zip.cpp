#include "tools/zip.h"

#include <algorithm>

#include "tools/deflate.h"
#include "tools/output.h"

namespace tobrino::zip {

namespace {

using tools::Put16;
using tools::Put32;

// The civil date of a day counted from 1970-01-01 (proleptic Gregorian).
void CivilFromDays(std::int64_t days, int& year, unsigned& month, unsigned& day) {
  days += 719468;
  const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  const auto dayOfEra = static_cast<unsigned>(days - era * 146097);
  const unsigned yearOfEra =
      (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  const unsigned dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  const unsigned shifted = (5 * dayOfYear + 2) / 153;  // months from March
  day = dayOfYear - (153 * shifted + 2) / 5 + 1;
  month = shifted < 10 ? shifted + 3 : shifted - 9;
  year = static_cast<int>(yearOfEra + era * 400 + (month <= 2 ? 1 : 0));
}

constexpr unsigned kVersion = 20;  // 2.0: deflate

}  // namespace

DosTime DosTimeOf(std::int64_t epoch) {
  constexpr std::int64_t k1980 = 315532800;  // 1980-01-01 00:00:00 UTC
  if (epoch < k1980) epoch = k1980;
  std::int64_t days = epoch / 86400;
  const auto seconds = static_cast<unsigned>(epoch - days * 86400);
  int year = 0;
  unsigned month = 0;
  unsigned day = 0;
  CivilFromDays(days, year, month, day);
  if (year > 2107) return {(23u << 11) | (59u << 5) | 29u, (127u << 9) | (12u << 5) | 31u};
  return {(seconds / 3600) << 11 | ((seconds / 60) % 60) << 5 | (seconds % 60) / 2,
          static_cast<unsigned>(year - 1980) << 9 | month << 5 | day};
}

std::string Archive(std::vector<Entry> entries, std::int64_t epoch) {
  std::stable_sort(entries.begin(), entries.end(),
                   [](const Entry& a, const Entry& b) { return a.name < b.name; });
  const DosTime when = DosTimeOf(epoch);
  std::string out;
  std::string directory;
  for (const Entry& e : entries) {
    const std::string deflated = compress::Deflate(e.data);
    const bool stored = deflated.size() >= e.data.size();
    const std::string& body = stored ? e.data : deflated;
    const std::uint32_t crc = compress::Crc32(e.data);
    const auto offset = static_cast<std::uint32_t>(out.size());

    // What the local header and the central directory's entry share.
    std::string common;
    Put16(common, kVersion);        // version needed to extract
    Put16(common, 0);               // flags
    Put16(common, stored ? 0 : 8);  // method: stored or deflated
    Put16(common, when.time);
    Put16(common, when.date);
    Put32(common, crc);
    Put32(common, static_cast<std::uint32_t>(body.size()));
    Put32(common, static_cast<std::uint32_t>(e.data.size()));
    Put16(common, static_cast<unsigned>(e.name.size()));
    Put16(common, 0);  // extra field length

    Put32(out, 0x04034B50);  // local file header
    out += common;
    out += e.name;
    out += body;

    Put32(directory, 0x02014B50);  // central directory entry
    Put16(directory, kVersion);    // made by: MS-DOS, version 2.0
    directory += common;
    Put16(directory, 0);  // comment length
    Put16(directory, 0);  // disk
    Put16(directory, 0);  // internal attributes
    Put32(directory, 0);  // external attributes
    Put32(directory, offset);
    directory += e.name;
  }
  const auto directoryOffset = static_cast<std::uint32_t>(out.size());
  out += directory;
  Put32(out, 0x06054B50);  // end of central directory
  Put16(out, 0);           // this disk
  Put16(out, 0);           // the directory's disk
  Put16(out, static_cast<unsigned>(entries.size()));
  Put16(out, static_cast<unsigned>(entries.size()));
  Put32(out, static_cast<std::uint32_t>(directory.size()));
  Put32(out, directoryOffset);
  Put16(out, 0);  // comment length
  return out;
}

}  // namespace tobrino::zip
