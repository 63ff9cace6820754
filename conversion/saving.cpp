/*
 * Settles the output name with the host, then tries it in a loop that ends when the spool has
 * placed the file or the user gives up choosing.
 */
#include "conversion/saving.h"

#include <algorithm>
#include <optional>

namespace tobrino {

SaveOutcome SaveAu(RunHost& host, FileSystem& files, bool askFirst, const std::string& outputPath,
                   OutputSpool& spool, const std::vector<FileIdentity>& inputs) {
  std::string name = outputPath;
  // A cancelled choice leaves `name` as it was, so the outcome reports the last name tried.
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
        if (!another()) return SaveOutcome{RunEnding::kCancelled, name};
        break;
      case ExistingFile::kKeep:
        return SaveOutcome{RunEnding::kKept, name};
      case ExistingFile::kNoAnswer:
        return SaveOutcome{RunEnding::kCancelled, name};
    }
  }
  for (;;) {
    // Compares identities rather than spellings, so a different path to an input is caught before
    // PutInPlace gets it. A name without an identity passes.
    const std::optional<FileIdentity> there = files.IdentityOf(name.c_str());
    if (there && std::find(inputs.begin(), inputs.end(), *there) != inputs.end()) {
      host.SaveFailed(name, SaveFailure{SaveFailure::Kind::kIsInput, {}});
    } else {
      const Placing placed = spool.PutInPlace(name);
      if (placed.status == Placing::Status::kPlaced) {
        return SaveOutcome{RunEnding::kFinished, name, placed.otherLinksKept};
      }
      host.SaveFailed(name, SaveFailure{SaveFailure::Kind::kCannotWrite, placed.reason});
    }
    // Both failures lead here, and a new name goes through the input check again.
    if (!another()) return SaveOutcome{RunEnding::kCancelled, name};
  }
}

}  // namespace tobrino
