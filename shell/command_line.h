// Forming the command-line text and the WAV path from the process's command line.
#pragma once

#include <string>
#include <string_view>

#include "conversion/platform.h"

namespace tobrino {

// The command line less the program name and the blanks and control bytes
// that follow it. A quoted program name runs to the next double quote, a
// double-byte character taking its second byte with it; an unquoted one runs
// to the first byte of value 32 or less. The rest is kept unchanged.
std::string_view CommandLineText(std::string_view commandLine, CharWidthFn charWidth);

// The WAV path named by the command-line text. A text that begins with a
// double quote names what stands between it and the next double quote (to the
// end when there is none); a double quote is never part of a Windows file
// name. Any other text is the path itself, inner and trailing blanks included.
std::string_view WavPathFromCommandText(std::string_view text);

}  // namespace tobrino
