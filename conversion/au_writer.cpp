#include "conversion/au_writer.h"

#include <cstring>

namespace tobrino {

AuHeader MakeAuHeader(std::uint32_t frames, std::uint32_t channels) {
  AuHeader h;
  std::memcpy(h.magic, ".snd", 4);
  h.headerSize = 24;
  h.dataSize = frames * channels;
  h.encoding = 1;
  h.sampleRate = 8000;
  h.channels = channels;
  return h;
}

bool WriteBigEndian32(ByteSink& file, std::uint32_t value) {
  const unsigned char bytes[4] = {
      static_cast<unsigned char>(value >> 24), static_cast<unsigned char>(value >> 16),
      static_cast<unsigned char>(value >> 8), static_cast<unsigned char>(value)};
  return file.Write(bytes, 4);
}

bool WriteAuFile(FileSystem& files, const char* name, const AuOutput& output) {
  std::unique_ptr<ByteSink> file = files.CreateOrReplace(name);
  if (!file) return false;
  const AuHeader& h = output.header;
  bool ok = file->Write(h.magic, 4);
  for (const std::uint32_t field :
       {h.headerSize, h.dataSize, h.encoding, h.sampleRate, h.channels}) {
    ok = ok && WriteBigEndian32(*file, field);
  }
  ok = ok && file->Write(output.samples, h.dataSize);
  // A file left unclosed is given up: nothing of it stays.
  return ok && file->Close();
}

}  // namespace tobrino
