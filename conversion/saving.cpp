/*
 * Settles the name under which the spooled output is put in place. A question about an existing
 * file comes at most once, ahead of the loop; the loop then tries names until one is placed or the
 * user offers no other. Every name passes the comparison with the inputs before the spool is
 * touched.
 */
#include "conversion/saving.h"

#include <algorithm>
#include <optional>

namespace tobrino {

SaveOutcome SaveAu(RunHost& host, FileSystem& files, bool askFirst, const std::string& outputPath,
                   Naming naming, OutputSpool& spool, const std::vector<FileIdentity>& inputs) {
  std::string name = outputPath;
  auto another = [&] {
    std::optional<std::string> chosen = host.ChooseOtherName(name);
    if (chosen) {
      name = std::move(*chosen);
      naming = Naming::kUser;
    }
    // Moving the string out leaves the optional engaged, so this still tells whether a name was
    // chosen.
    return chosen.has_value();
  };
  // The name the user chooses is not asked about again: the choosing itself
  // confirms an existing file.
  if (askFirst) {
    if (const std::optional<std::string> existing = files.Existing(name.c_str(), naming)) {
      switch (host.AskAboutExisting(*existing)) {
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
  }
  for (;;) {
    // Looked up afresh for each name and compared by identity, so a differently spelled path to an
    // input is caught.
    const std::optional<FileIdentity> there = files.IdentityOf(name.c_str());
    if (there && std::find(inputs.begin(), inputs.end(), *there) != inputs.end()) {
      host.SaveFailed(name, SaveFailure{SaveFailure::Kind::kIsInput, {}});
    } else {
      const Placing placed = spool.PutInPlace(name, naming);
      const std::string& changed = placed.changed.empty() ? name : placed.changed;
      if (placed.status == Placing::Status::kPlaced) {
        return SaveOutcome{RunEnding::kFinished, changed, placed.otherLinksKept};
      }
      host.SaveFailed(changed, SaveFailure{SaveFailure::Kind::kCannotWrite, placed.reason});
    }
    if (!another()) return SaveOutcome{RunEnding::kCancelled, name};
  }
}

}  // namespace tobrino
