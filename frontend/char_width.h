// How many bytes a character takes in a multibyte encoding, for cutting and
// scanning texts and paths at character boundaries only.
#pragma once

#include <cstddef>

namespace tobrino {

// The number of bytes of the character that starts at `text`; `available`
// bytes follow, at least 1.
using CharWidthFn = std::size_t (*)(const unsigned char* text, std::size_t available);

// UTF-8: a lead byte and its continuation bytes; a broken sequence counts
// its bytes one at a time.
std::size_t Utf8CharWidth(const unsigned char* text, std::size_t available);

}  // namespace tobrino
