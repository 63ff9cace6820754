// Deflate compression and the checksums around it, for the tools that write
// PNG images and zip archives: LZ77 with dynamic Huffman codes, written by
// our own code so that the same input always gives the same bytes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tobrino::compress {

// CRC-32 as PNG chunks and zip entries use it (polynomial 0xEDB88320);
// `crc` continues an earlier sum.
std::uint32_t Crc32(std::string_view bytes, std::uint32_t crc = 0);

// Adler-32 as the zlib stream's trailer uses it.
std::uint32_t Adler32(std::string_view bytes);

// A raw deflate stream (RFC 1951) of `bytes`: one final block with dynamic
// Huffman codes.
std::string Deflate(std::string_view bytes);

// A zlib stream (RFC 1950) of `bytes`: header, Deflate, Adler-32.
std::string ZlibCompress(std::string_view bytes);

}  // namespace tobrino::compress
