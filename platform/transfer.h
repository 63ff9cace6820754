// The most bytes one system call reads or writes: Windows takes a 32-bit
// count, and a POSIX system may do less than asked above 2 GiB anyway.
#pragma once

#include <cstddef>

namespace tobrino {

inline constexpr std::size_t kMaxTransfer = std::size_t{1} << 30;

}  // namespace tobrino
