// Writing the AU file: the 24-byte big-endian header, then the bytes. The
// writer asks nothing: it says whether the file was written.
#pragma once

#include <cstddef>
#include <cstdint>

#include "conversion/platform.h"
#include "conversion/run.h"

namespace tobrino {

// Creates the file `name`, or empties and replaces an existing one, and
// writes the AU file into it: true when every byte is written and the file is
// closed. When not, an incomplete or empty file is removed if it holds nothing
// of the user's: a file the name did not name before, or one that `created`
// says this run made empty beforehand. A file of the user's stays as it was.
bool WriteAuFile(FileSystem& files, const char* name, bool created, const AuHeader& header,
                 const std::uint8_t* samples, std::size_t count);

// Writes `value` as 4 bytes, most significant first, with one write.
bool WriteBigEndian32(ByteSink& file, std::uint32_t value);

}  // namespace tobrino
