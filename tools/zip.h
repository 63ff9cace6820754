// Zip archives written by our own code, for the release archive: the same
// entries and date always give the same bytes, whoever builds them where.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tobrino::zip {

struct Entry {
  std::string name;  // a path inside the archive, '/' between folders
  std::string data;
};

// The MS-DOS date and time that zip entries carry, of `epoch` (seconds since
// 1970-01-01 00:00 UTC), in UTC, to two seconds; a time before 1980 is taken
// as 1980-01-01 00:00:00, the earliest such a field holds.
struct DosTime {
  unsigned time;  // hour << 11 | minute << 5 | second / 2
  unsigned date;  // (year - 1980) << 9 | month << 5 | day
};
DosTime DosTimeOf(std::int64_t epoch);

// An archive of the entries in the order of their names, each compressed
// with deflate (or stored, when that is not smaller), all dated `epoch`. No
// extra fields, no owner or permission bits; made on "MS-DOS" with no
// attributes. Entries of 4 GiB or more are not supported.
std::string Archive(std::vector<Entry> entries, std::int64_t epoch);

}  // namespace tobrino::zip
