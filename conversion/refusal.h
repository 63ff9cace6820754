// Why a file is not converted. Each host tells the user in its own words.
#pragma once

#include <cstdint>

namespace tobrino {

enum class Refusal {
  kNone,              // nothing stands in the way
  kNotFound,          // the file, or a folder on its path, does not exist
  kCannotRead,        // it cannot be opened or its header cannot be read
  kNotWave,           // not a RIFF WAVE file, or a damaged one
  kUnsupported,       // a WAVE file of a kind that is not converted
  kOutOfMemory,       // the output is too large, or memory cannot be had
  kNameTooLong,       // the output path does not fit the name buffer
  kOutputIsInput,     // the AU file's name leads to one of the run's WAV files
  kSameOutput,        // its output would take the name of an earlier file's output in the run
  kNoWaveFiles,       // a folder with no WAV file in it or below it
  kFolderUnreadable,  // a folder whose entries cannot be read
};

// What of a file's format stands in the way of its conversion (Refusal::
// kUnsupported), where it can be told: the field and its value.
struct FormatField {
  enum class Kind {
    kNone,           // not told
    kFormatTag,      // a format tag that is not read: `value`
    kSubFormat,      // extensible, of the sub-format tag `value`; -1: none, or no format tag's
    kBitsPerSample,  // `value` bits per sample, of the format tag `tag`
    kChannels,       // `value` channels: 0, or negative as a signed 16-bit count
    kSampleRate,     // a rate of `value` frames per second: 0 or negative
    kStandardRate,   // a rate of `value`, above what the standard output takes
  };
  Kind kind = Kind::kNone;
  std::int64_t value = 0;
  std::uint16_t tag = 0;
};

}  // namespace tobrino
