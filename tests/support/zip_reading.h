// Zip archives read back for the tests: every local header checked against
// the central directory, the data inflated with zlib (a reader of its own,
// not the writer under test) and checked against its CRC.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/byte_fields.h"

namespace tobrino::testing {

struct ZipEntry {
  std::string name;
  unsigned versionMadeBy = 0;
  unsigned versionNeeded = 0;
  unsigned flags = 0;
  unsigned method = 0;
  unsigned time = 0;
  unsigned date = 0;
  std::uint32_t crc = 0;
  std::uint32_t storedSize = 0;
  unsigned localExtra = 0;    // bytes of extra fields in the local header
  unsigned centralExtra = 0;  // and in the central directory
  unsigned internalAttributes = 0;
  std::uint32_t externalAttributes = 0;
  std::string data;  // inflated
};

struct ZipReading {
  std::vector<ZipEntry> entries;  // in the order of the central directory
  std::string problem;            // empty when the archive reads whole
};

// A raw deflate stream inflated with zlib; nullopt unless it ends where the
// stream does, with exactly `size` bytes.
inline std::optional<std::string> InflateRaw(const std::string& deflated, std::size_t size) {
  z_stream z{};
  if (inflateInit2(&z, -15) != Z_OK) return std::nullopt;
  std::string out(size + 1, '\0');  // one byte more: too much output shows
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(deflated.data()));
  z.avail_in = static_cast<uInt>(deflated.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  const bool ok = inflate(&z, Z_FINISH) == Z_STREAM_END && z.avail_in == 0 && z.total_out == size;
  inflateEnd(&z);
  if (!ok) return std::nullopt;
  out.resize(size);
  return out;
}

inline ZipReading ReadZip(const std::string& b) {
  ZipReading r;
  const auto fail = [&](const std::string& why) {
    r.problem = why;
    r.entries.clear();
    return r;
  };
  if (b.size() < 22 || U32(b, b.size() - 22) != 0x06054B50) {
    return fail("no end of central directory without a comment at the end");
  }
  const std::size_t end = b.size() - 22;
  const unsigned count = U16(b, end + 10);
  const std::uint32_t directorySize = U32(b, end + 12);
  const std::uint32_t directoryOffset = U32(b, end + 16);
  if (U16(b, end + 4) != 0 || U16(b, end + 6) != 0 || U16(b, end + 8) != count ||
      U16(b, end + 20) != 0) {
    return fail("the end of central directory speaks of other disks or a comment");
  }
  if (std::size_t{directoryOffset} + directorySize != end) {
    return fail("the central directory does not end where its end record begins");
  }
  std::size_t at = directoryOffset;
  std::size_t nextLocal = 0;  // local entries follow each other with no gap
  for (unsigned i = 0; i < count; ++i) {
    if (at + 46 > end || U32(b, at) != 0x02014B50) return fail("a broken central directory entry");
    const std::size_t central = at;
    ZipEntry e;
    e.versionMadeBy = U16(b, at + 4);
    e.versionNeeded = U16(b, at + 6);
    e.flags = U16(b, at + 8);
    e.method = U16(b, at + 10);
    e.time = U16(b, at + 12);
    e.date = U16(b, at + 14);
    e.crc = U32(b, at + 16);
    e.storedSize = U32(b, at + 20);
    const std::uint32_t size = U32(b, at + 24);
    const unsigned nameLength = U16(b, at + 28);
    e.centralExtra = U16(b, at + 30);
    const unsigned commentLength = U16(b, at + 32);
    e.internalAttributes = U16(b, at + 36);
    e.externalAttributes = U32(b, at + 38);
    const std::uint32_t local = U32(b, at + 42);
    e.name = b.substr(at + 46, nameLength);
    at += 46 + nameLength + e.centralExtra + commentLength;

    if (local != nextLocal) return fail(e.name + ": its local header is not where expected");
    if (local + 30 > b.size() || U32(b, local) != 0x04034B50) {
      return fail(e.name + ": no local header");
    }
    // The local header repeats the central entry's fields from the version
    // needed to the name's length.
    if (b.compare(local + 4, 22, b, central + 6, 22) != 0) {
      return fail(e.name + ": the local header differs from the central directory");
    }
    e.localExtra = U16(b, local + 28);
    if (b.compare(local + 30, nameLength, e.name) != 0) {
      return fail(e.name + ": another name in the local header");
    }
    const std::size_t data = local + 30 + nameLength + e.localExtra;
    if (data + e.storedSize > directoryOffset) return fail(e.name + ": its data runs too far");
    const std::string stored = b.substr(data, e.storedSize);
    nextLocal = data + e.storedSize;
    if (e.method == 0) {
      if (e.storedSize != size) return fail(e.name + ": stored with two sizes");
      e.data = stored;
    } else if (e.method == 8) {
      std::optional<std::string> inflated = InflateRaw(stored, size);
      if (!inflated)
        return fail(e.name + ": does not inflate to " + std::to_string(size) + " bytes");
      e.data = std::move(*inflated);
    } else {
      return fail(e.name + ": method " + std::to_string(e.method));
    }
    const auto crc = static_cast<std::uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(e.data.data()), static_cast<uInt>(e.data.size())));
    if (crc != e.crc) return fail(e.name + ": wrong CRC");
    r.entries.push_back(std::move(e));
  }
  if (nextLocal != directoryOffset) return fail("bytes between the last entry and the directory");
  return r;
}

}  // namespace tobrino::testing
