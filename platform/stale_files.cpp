/*
 * Clears a folder of dead pending files, testing name, then kind and owner, then the lock, so that
 * other entries are neither looked at nor opened.
 */
#include "platform/stale_files.h"

#include "platform/pending_names.h"

namespace tobrino {

bool MayBeStale(const std::string& name, const Entry& entry, std::uint32_t user) {
  return IsPendingName(name) && entry.kind == Entry::Kind::kFile && entry.owner == user;
}

void RemoveStale(FolderSweep& sweep, std::uint32_t user) {
  for (const std::string& name : sweep.Names()) {
    if (!IsPendingName(name) || !MayBeStale(name, sweep.Look(name), user)) continue;
    if (sweep.TakeLock(name) == FolderSweep::Lock::kTaken) sweep.RemoveLocked(name);
  }
}

}  // namespace tobrino
