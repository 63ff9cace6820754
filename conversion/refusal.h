// Why a file is not converted. Each host tells the user in its own words.
#pragma once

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

}  // namespace tobrino
