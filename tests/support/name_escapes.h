// Whether a Windows name (frontend/escaped_names.h) holds an escape.
#pragma once

#include <string_view>

#include "frontend/escaped_names.h"

namespace tobrino::testing {

// True when some byte of `name` begins a whole escape, so that only the wide
// functions can show the name.
inline bool HoldsEscape(std::string_view name) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(name.data());
  for (std::size_t i = 0; i < name.size(); ++i) {
    if (EscapeAt(bytes + i, name.size() - i)) return true;
  }
  return false;
}

}  // namespace tobrino::testing
