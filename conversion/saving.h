// The run's saving step: the question about an existing file, another name
// when the user asks for one or when the file cannot be written, and the
// naming of the file the run has written.
#pragma once

#include <string>
#include <vector>

#include "conversion/host.h"
#include "conversion/output_spool.h"
#include "conversion/platform.h"

namespace tobrino {

struct SaveOutcome {
  RunEnding ending = RunEnding::kCancelled;  // kFinished, kKept or kCancelled
  std::string name;                          // the name written, or the last one tried
  bool otherLinksKept = false;               // as Placing says
};

// Names the file in `spool` `outputPath`, asking first about an existing
// file when `askFirst` is set, and offering another name as the user answers
// or as often as a name cannot be written. A name that leads to one of the
// run's WAV files (`inputs`) is never written.
SaveOutcome SaveAu(RunHost& host, FileSystem& files, bool askFirst, const std::string& outputPath,
                   OutputSpool& spool, const std::vector<FileIdentity>& inputs);

}  // namespace tobrino
