// A PE32+ executable read for the tests: its headers, sections and the tree
// of resources, straight from the file's bytes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/byte_fields.h"

namespace tobrino::testing {

// Turns the bytes of an executable into plain records that tests can query. ReadPe goes from the
// MZ header through the COFF and optional headers to the section table, then down the resource
// tree. Sections have to be read before resources, because FileOffset uses them to turn a virtual
// address into a file position. On input it rejects, ReadPe returns early with a problem text and
// whatever it had read by then, so the problem is to be checked before the other fields.
struct PeSection {
  std::string name;  // as the header holds it: "/N" for a long name
  std::uint32_t virtualAddress = 0;
  std::uint32_t virtualSize = 0;
  std::uint32_t rawSize = 0;
  std::uint32_t rawOffset = 0;
};

// One resource. A type or name is "#N" for the number N.
struct PeResource {
  std::string type;
  std::string name;
  unsigned language = 0;
  std::string data;
};

struct PeFile {
  std::string problem;  // empty when the file reads as a PE32+ image
  unsigned machine = 0;
  std::uint32_t timeDateStamp = 0;
  std::uint32_t symbolTable = 0;
  std::uint32_t symbols = 0;
  unsigned magic = 0;
  unsigned majorImageVersion = 0;
  unsigned minorImageVersion = 0;
  unsigned subsystem = 0;
  std::uint32_t checkSum = 0;
  std::uint32_t debugDirectorySize = 0;
  std::vector<PeSection> sections;
  std::vector<PeResource> resources;

  // Returns the first match in tree order, whatever its language, or null. The pointer goes into
  // the resources vector, so it is valid only while this PeFile lives and the vector is unchanged.
  const PeResource* Find(const std::string& type, const std::string& name) const {
    for (const PeResource& r : resources) {
      if (r.type == type && r.name == name) return &r;
    }
    return nullptr;
  }
};

namespace pe_detail {

// Maps a virtual address to its place in the file. With a section at address 0x1000 and raw offset
// 0x400, 0x1010 gives 0x410. An address in no section gives nullopt.
inline std::optional<std::size_t> FileOffset(const PeFile& pe, std::uint32_t rva) {
  for (const PeSection& s : pe.sections) {
    // Either size can be the larger: the raw size is padded to the file alignment, while the
    // virtual size also counts zero-filled memory.
    const std::uint32_t size = s.virtualSize > s.rawSize ? s.virtualSize : s.rawSize;
    if (rva >= s.virtualAddress && rva - s.virtualAddress < size) {
      return std::size_t{s.rawOffset} + (rva - s.virtualAddress);
    }
  }
  return std::nullopt;
}

inline std::string NumberId(std::uint32_t n) {
  std::string id = std::to_string(n);
  id.insert(id.begin(), '#');
  return id;
}

// The entries of the directory at `directory` (offsets from the resource
// section's start `base`), one level deep: an id or name, and the offset of
// a subdirectory (`sub`) or of a data entry.
struct DirectoryEntry {
  std::string id;
  unsigned number = 0;
  bool sub = false;
  std::uint32_t offset = 0;
};

inline std::vector<DirectoryEntry> Entries(const std::string& b, std::size_t base,
                                           std::uint32_t directory) {
  std::vector<DirectoryEntry> entries;
  const std::size_t at = base + directory;
  // The 16-byte directory header ends with two counts, named entries and then numbered ones; the
  // 8-byte entries follow in that order.
  const unsigned count = U16(b, at + 12) + U16(b, at + 14);
  for (unsigned i = 0; i < count; ++i) {
    const std::size_t e = at + 16 + 8 * std::size_t{i};
    const std::uint32_t name = U32(b, e);
    const std::uint32_t target = U32(b, e + 4);
    DirectoryEntry d;
    // The top bit marks a name: the other 31 bits are the offset from the section's start to a
    // length and UTF-16 units. Only the low byte of each unit is kept, which is exact for ASCII
    // names such as AU_ICO.
    if (name & 0x80000000u) {
      const std::size_t s = base + (name & 0x7FFFFFFFu);
      const unsigned length = U16(b, s);
      for (unsigned c = 0; c < length; ++c) d.id += static_cast<char>(U16(b, s + 2 + 2 * c));
    } else {
      d.number = name;
      d.id = NumberId(name);
    }
    d.sub = (target & 0x80000000u) != 0;
    d.offset = target & 0x7FFFFFFFu;
    entries.push_back(d);
  }
  return entries;
}

}  // namespace pe_detail

inline PeFile ReadPe(const std::string& b) {
  PeFile pe;
  if (b.size() < 0x40 || b.compare(0, 2, "MZ") != 0) {
    pe.problem = "no MZ header";
    return pe;
  }
  const std::size_t header = U32(b, 0x3C);
  // 24 bytes are the 4-byte signature and the 20-byte COFF header after it.
  if (header + 24 > b.size() || b.compare(header, 4, std::string("PE\0\0", 4)) != 0) {
    pe.problem = "no PE signature";
    return pe;
  }
  const std::size_t coff = header + 4;
  pe.machine = U16(b, coff);
  const unsigned sectionCount = U16(b, coff + 2);
  pe.timeDateStamp = U32(b, coff + 4);
  pe.symbolTable = U32(b, coff + 8);
  pe.symbols = U32(b, coff + 12);
  const unsigned optionalSize = U16(b, coff + 16);
  const std::size_t optional = coff + 20;
  pe.magic = U16(b, optional);
  // 0x20B marks PE32+. Its data directories start at byte 112, 8 bytes each, and the debug
  // directory read below is number 6, so seven of them (168 bytes) must be there.
  if (pe.magic != 0x20B || optionalSize < 112 + 8 * 7) {
    pe.problem = "not a PE32+ optional header";
    return pe;
  }
  pe.majorImageVersion = U16(b, optional + 44);
  pe.minorImageVersion = U16(b, optional + 46);
  pe.checkSum = U32(b, optional + 64);
  pe.subsystem = U16(b, optional + 68);
  const std::uint32_t resourceRva = U32(b, optional + 112 + 8 * 2);
  pe.debugDirectorySize = U32(b, optional + 112 + 8 * 6 + 4);
  // The section table follows the optional header, whose size the COFF header states, so the
  // position is computed from that size.
  const std::size_t table = optional + optionalSize;
  for (unsigned i = 0; i < sectionCount; ++i) {
    const std::size_t s = table + 40 * std::size_t{i};
    PeSection section;
    section.name = b.substr(s, 8);
    // The name field is padded with zeros, but a name of exactly 8 characters has no terminator;
    // then all 8 are kept.
    section.name.resize(section.name.find('\0') == std::string::npos ? 8 : section.name.find('\0'));
    section.virtualSize = U32(b, s + 8);
    section.virtualAddress = U32(b, s + 12);
    section.rawSize = U32(b, s + 16);
    section.rawOffset = U32(b, s + 20);
    pe.sections.push_back(section);
  }
  // A program without resources is no problem; its list just stays empty.
  if (resourceRva == 0) return pe;
  const std::optional<std::size_t> base = pe_detail::FileOffset(pe, resourceRva);
  if (!base) {
    pe.problem = "the resource directory lies in no section";
    return pe;
  }
  // Three levels: type, name, language; then the data entry.
  for (const auto& type : pe_detail::Entries(b, *base, 0)) {
    if (!type.sub) continue;
    for (const auto& name : pe_detail::Entries(b, *base, type.offset)) {
      if (!name.sub) continue;
      for (const auto& language : pe_detail::Entries(b, *base, name.offset)) {
        if (language.sub) continue;
        const std::size_t entry = *base + language.offset;
        // Unlike the offsets in the tree, which count from the start of the resources, a data
        // entry holds a virtual address, so it goes through FileOffset again.
        const std::optional<std::size_t> data = pe_detail::FileOffset(pe, U32(b, entry));
        const std::uint32_t size = U32(b, entry + 4);
        if (!data || *data + size > b.size()) {
          pe.problem = "a resource's data lies outside the file";
          return pe;
        }
        pe.resources.push_back({type.id, name.id, language.number, b.substr(*data, size)});
      }
    }
  }
  return pe;
}

}  // namespace tobrino::testing
