#include "conversion/saving.h"

#include <optional>

namespace tobrino {

SaveOutcome SaveAu(RunHost& host, FileSystem& files, bool askFirst, const std::string& outputPath,
                   const AuOutput& output) {
  SaveOutcome outcome{false, outputPath};
  auto another = [&] {
    std::optional<std::string> chosen = host.ChooseOtherName(outcome.name);
    if (chosen) outcome.name = std::move(*chosen);
    return chosen.has_value();
  };
  // The name the user chooses is not asked about again: the choosing itself
  // confirms an existing file.
  if (askFirst && files.Exists(outcome.name.c_str())) {
    switch (host.AskAboutExisting(outcome.name)) {
      case ExistingFile::kReplace:
        break;
      case ExistingFile::kChooseOther:
        if (!another()) return outcome;
        break;
      case ExistingFile::kKeep:
        return outcome;
    }
  }
  for (;;) {
    if (WriteAuFile(files, outcome.name.c_str(), output)) {
      outcome.written = true;
      return outcome;
    }
    host.SaveFailed(outcome.name, SaveFailure::kCannotWrite);
    if (!another()) return outcome;
  }
}

}  // namespace tobrino
