// Why a file is not converted, and the one table that turns a reason into the
// text the user sees.
#pragma once

#include <string>

#include "conversion/platform.h"

namespace tobrino {

enum class Refusal {
  kNone,         // nothing stands in the way
  kNotFound,     // the file, or a folder on its path, does not exist
  kCannotRead,   // it cannot be opened or its header cannot be read
  kNotWave,      // not a RIFF WAVE file, or a damaged one
  kUnsupported,  // a WAVE file of a kind that is not converted
  kOutOfMemory,  // the output is too large, or memory cannot be had
  kNameTooLong,  // the output path does not fit the name buffer
};

// The message for `reason` about the WAV file at `path`. A path is shortened
// at a character boundary (`charWidth`) where the message's buffer needs it.
std::string RefusalText(Refusal reason, const char* path, CharWidthFn charWidth);

}  // namespace tobrino
