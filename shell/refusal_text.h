// The one table that turns a reason for refusing a file into the text the
// user sees.
#pragma once

#include <string>

#include "conversion/refusal.h"
#include "shell/char_width.h"

namespace tobrino {

// The message for `reason` about the WAV file at `path`. A path is shortened
// at a character boundary (`charWidth`) where the message's buffer needs it.
std::string RefusalText(Refusal reason, const char* path, CharWidthFn charWidth);

}  // namespace tobrino
