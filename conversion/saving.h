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
  std::string name;                          // the file written, or the last name tried
  bool otherLinksKept = false;               // as Placing says
};

// Names the file in `spool` `outputPath` (named as `naming` says), asking
// first about an existing file when `askFirst` is set, and offering another
// name as the user answers or as often as a name cannot be written; a name
// the user chooses is the user's. A name that leads to one of the run's WAV
// files (`inputs`) is never written. The question and the messages name the
// file that would change.
SaveOutcome SaveAu(RunHost& host, FileSystem& files, bool askFirst, const std::string& outputPath,
                   Naming naming, OutputSpool& spool, const std::vector<FileIdentity>& inputs);

}  // namespace tobrino
