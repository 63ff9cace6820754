// The run's saving step: the overwrite question, the Save As dialog when the
// user asks for it or when the file cannot be written, and the writing.
#pragma once

#include <string>

#include "conversion/run.h"

namespace tobrino {

enum class SaveResult { kWritten, kCancelled };

// Why nothing was written.
enum class SaveCancel {
  kNone,
  kKeptExisting,  // Cancel at the overwrite question
  kNoOtherName,   // No at the overwrite question, then no name in Save As
  kNotWritable,   // the file could not be written, then no name in Save As
};

struct SaveOutcome {
  SaveResult result = SaveResult::kCancelled;
  SaveCancel cancel = SaveCancel::kNone;
  std::string name;  // the name written, or the last one tried
};

// Saves AuHeader and OutputBuffer under `outputPath`, asking first and
// offering Save As as the settings say.
SaveOutcome SaveAu(Run& run, const char* outputPath);

}  // namespace tobrino
