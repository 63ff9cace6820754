// The name that stands, among the terminal command's files, for the standard
// input (as a WAV file) and for the standard output (as the AU file).
#pragma once

namespace tobrino {

inline constexpr char kStandardStream[] = "-";

}  // namespace tobrino
