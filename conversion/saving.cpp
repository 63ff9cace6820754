#include "conversion/saving.h"

#include <optional>

namespace tobrino {

SaveOutcome SaveAu(RunHost& host, FileSystem& files, bool askFirst, const std::string& outputPath,
                   const AuOutput& output) {
  std::string name = outputPath;
  auto another = [&] {
    std::optional<std::string> chosen = host.ChooseOtherName(name);
    if (chosen) name = std::move(*chosen);
    return chosen.has_value();
  };
  // The name the user chooses is not asked about again: the choosing itself
  // confirms an existing file.
  if (askFirst && files.Exists(name.c_str())) {
    switch (host.AskAboutExisting(name)) {
      case ExistingFile::kReplace:
        break;
      case ExistingFile::kChooseOther:
        if (!another()) return SaveOutcome{false, name};
        break;
      case ExistingFile::kKeep:
        return SaveOutcome{false, name};
    }
  }
  for (;;) {
    if (WriteAuFile(files, name.c_str(), output)) return SaveOutcome{true, name};
    host.SaveFailed(name, SaveFailure::kCannotWrite);
    if (!another()) return SaveOutcome{false, name};
  }
}

}  // namespace tobrino
