// The cleanup of pending files that runs left behind when they were killed:
// a file goes only when it is provably dead. A live run holds a lock on each
// of its pending files from their making to their placing (POSIX: an
// open-file-description lock; Windows: LockFileEx, which Wine takes as a
// record lock of the same file), and the system lets go of it however the
// run ends. The cleanup removes a file only when it can take that lock
// itself, and removes it while holding it, so that neither a process id
// seen from another PID namespace nor one that Wine gives to every program
// can make a live run lose its file, and each program cleans up what the
// other left.
#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "conversion/platform.h"
#include "platform/writing_rules.h"

namespace tobrino {

// One folder as a platform looks through it.
class FolderSweep {
 public:
  enum class Lock {
    kTaken,  // this process holds the file's lock now: no run holds it
    kHeld,   // a live run holds it
    kNone,   // the file cannot be opened or locked: it stays
  };
  virtual ~FolderSweep() = default;
  // The names of the folder's entries.
  virtual std::vector<std::string> Names() = 0;
  // What stands under the name, not following a link.
  virtual Entry Look(const std::string& name) = 0;
  // Opens the file under the name (never through a link) and takes its lock.
  virtual Lock TakeLock(const std::string& name) = 0;
  // Removes the name while holding the file's lock, if it still leads to the
  // file locked, then lets go of it.
  virtual void RemoveLocked(const std::string& name) = 0;
};

// Whether the cleanup looks at `entry` under `name` at all: a pending name
// of a plain file of `user`'s (a link, a folder or another's file stays).
bool MayBeStale(const std::string& name, const Entry& entry, std::uint32_t user);

// Removes every dead pending file of `user`'s in the folder.
void RemoveStale(FolderSweep& sweep, std::uint32_t user);

// The folders a run has looked through, each once, whichever of its
// threads makes a pending file there first.
class SweptFolders {
 public:
  // True the first time for each folder.
  bool FirstTime(const FileIdentity& folder) {
    while (busy_.test_and_set(std::memory_order_acquire)) {
    }
    const bool first = done_.insert({folder.volume, folder.index}).second;
    busy_.clear(std::memory_order_release);
    return first;
  }

 private:
  std::atomic_flag busy_ = ATOMIC_FLAG_INIT;
  std::set<std::pair<std::uint64_t, std::uint64_t>> done_;
};

}  // namespace tobrino
