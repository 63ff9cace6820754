#include "conversion/au_writer.h"

namespace tobrino {

namespace {

bool WriteAu(ByteSink& file, const AuHeader& h, const std::uint8_t* samples, std::size_t count) {
  bool ok = file.Write(h.magic, 4);
  for (const std::uint32_t field :
       {h.headerSize, h.dataSize, h.encoding, h.sampleRate, h.channels}) {
    ok = WriteBigEndian32(file, field) && ok;
  }
  ok = ok && file.Write(samples, count);
  return file.Close() && ok;
}

}  // namespace

bool WriteBigEndian32(ByteSink& file, std::uint32_t value) {
  const unsigned char bytes[4] = {
      static_cast<unsigned char>(value >> 24), static_cast<unsigned char>(value >> 16),
      static_cast<unsigned char>(value >> 8), static_cast<unsigned char>(value)};
  return file.Write(bytes, 4);
}

bool WriteAuFile(FileSystem& files, const char* name, bool created, const AuHeader& header,
                 const std::uint8_t* samples, std::size_t count) {
  bool ours = created;
  bool existed = false;
  std::unique_ptr<ByteSink> file = files.CreateAlways(name, existed);
  if (file) {
    ours = ours || !existed;
    if (WriteAu(*file, header, samples, count)) return true;
    file.reset();
  }
  if (ours) files.Remove(name);
  return false;
}

}  // namespace tobrino
