// The one table that turns a reason for refusing a file into the text the
// user sees.
#pragma once

#include <cstdint>
#include <string>

#include "conversion/refusal.h"
#include "frontend/user_texts.h"

namespace tobrino {

// The message for `reason` about the WAV file at `path`, in the user's
// language and the encoding of `texts`. A path is shortened at a character
// boundary where the message's buffer needs it.
std::string RefusalText(Refusal reason, const char* path, const UserTexts& texts);

// What of a format stands in the way, as it follows kUnsupported's text and
// ": " ("format tag 0x0002 (ADPCM)", "PCM with 12 bits per sample"); empty
// where nothing is told.
std::string FormatFieldText(const FormatField& field, const UserTexts& texts);

// That a WAV file ended `missingBytes` bytes before its data did, and was
// converted as far as it went.
std::string CutShortText(std::uint64_t missingBytes, const UserTexts& texts);

}  // namespace tobrino
