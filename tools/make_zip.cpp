// Writes a zip archive of files, each under the name given, all dated EPOCH
// (seconds since 1970, UTC): the same files always give the same archive.
//
//   make_zip OUTPUT.zip EPOCH NAME=FILE...
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tools/output.h"
#include "tools/zip.h"

namespace {

// Appends to `bytes`, so the caller passes an empty string. On false, `bytes` may hold part of the
// file.
bool ReadWhole(const char* path, std::string& bytes) {
  std::FILE* in = std::fopen(path, "rb");
  if (in == nullptr) return false;
  char buffer[65536];
  std::size_t n = 0;
  while ((n = std::fread(buffer, 1, sizeof buffer, in)) > 0) bytes.append(buffer, n);
  const bool ok = std::ferror(in) == 0;
  return std::fclose(in) == 0 && ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: make_zip OUTPUT.zip EPOCH NAME=FILE...\n");
    return 2;
  }
  char* end = nullptr;
  // strtoll reports overflow only through errno, which it leaves alone on success, so errno is
  // cleared first. `end` catches the rest: an empty argument leaves it at the start, and "12x"
  // leaves it at the 'x'.
  errno = 0;
  const long long epoch = std::strtoll(argv[2], &end, 10);
  if (errno != 0 || end == argv[2] || *end != '\0') {
    std::fprintf(stderr, "make_zip: not a number of seconds: %s\n", argv[2]);
    return 2;
  }
  std::vector<tobrino::zip::Entry> entries;
  for (int i = 3; i < argc; ++i) {
    const std::string spec = argv[i];
    // The first '=' splits, so "a=b=c" stores the file "b=c" under the name "a".
    const std::size_t equals = spec.find('=');
    if (equals == std::string::npos || equals == 0) {
      std::fprintf(stderr, "make_zip: not NAME=FILE: %s\n", argv[i]);
      return 2;
    }
    tobrino::zip::Entry e{spec.substr(0, equals), ""};
    const std::string path = spec.substr(equals + 1);
    if (!ReadWhole(path.c_str(), e.data)) {
      std::perror(path.c_str());
      return 1;
    }
    // Zip's size fields here are 32 bits wide, and 0xFFFFFFFF itself is refused too.
    if (e.data.size() >= 0xFFFFFFFFu) {
      std::fprintf(stderr, "make_zip: %s is too large\n", path.c_str());
      return 1;
    }
    entries.push_back(std::move(e));
  }
  // Archive sorts by name, so argument order matters only between entries of equal name, which are
  // both kept.
  const std::string archive = tobrino::zip::Archive(std::move(entries), epoch);
  return tobrino::tools::WriteWholeFile(argv[1], archive) ? 0 : 1;
}
