// The run's saving step: the question about an existing file, another name
// when the user asks for one or when the file cannot be written, and the
// writing.
#pragma once

#include <string>

#include "conversion/au_writer.h"
#include "conversion/host.h"
#include "conversion/platform.h"

namespace tobrino {

struct SaveOutcome {
  bool written = false;
  std::string name;  // the name written, or the last one tried
};

// Saves `output` under `outputPath`, asking first about an existing file
// when `askFirst` is set, and offering another name as the user answers or
// as often as a name cannot be written.
SaveOutcome SaveAu(RunHost& host, FileSystem& files, bool askFirst, const std::string& outputPath,
                   const AuOutput& output);

}  // namespace tobrino
