// The names of pending files, the AU file while it is written and au.ini
// while it is saved, and how one is made: ".tobrino-PID-TOKEN.tmp" in the
// folder of the file it will become, for both programs alike, so that each
// recognises what the other leaves behind. The process id is there for
// people to read; it proves nothing (another PID namespace, or Wine, where
// every program may have the same one). The token, 16 hexadecimal digits
// drawn afresh for every name, makes a name no one can make first.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tobrino {

// The pending name of process `pid` with `token`.
std::string PendingName(std::uint64_t pid, std::uint64_t token);

// Whether `name` (a name in a folder, without the folder) is a pending name:
// ".tobrino-", decimal digits, "-", hexadecimal digits (lower case), ".tmp".
bool IsPendingName(std::string_view name);

// A token that no other process can foresee.
std::uint64_t UnpredictableToken();

// What a platform does to make one pending file, step by step.
class PendingCreation {
 public:
  enum class Made {
    kMade,    // a new file of that name now exists, made by this attempt
    kTaken,   // something of that name is there already
    kFailed,  // no file can be made in the folder (the platform knows why)
  };
  enum class Hold {
    kHeld,         // the file is this process's own: no cleanup takes it
    kBusy,         // another process holds it (a cleanup about to remove it)
    kUnsupported,  // the file system has no locks: no cleanup can take it either
  };
  virtual ~PendingCreation() = default;
  // Creates a new file of that name, for this process alone.
  virtual Made Create(const std::string& name) = 0;
  // Takes the lock that tells a cleanup that the file made last is alive.
  virtual Hold TakeHold() = 0;
  // Whether the name still leads to the file made last: a cleanup may have
  // removed it between its making and its lock.
  virtual bool StillNamed() = 0;
  // Lets go of the file made last, leaving its name to whoever has it now.
  virtual void Drop() = 0;
};

// Makes and holds a pending file of process `pid` under a fresh name, until
// one is this process's own; the name in `name`. False when the platform
// cannot make one (or, after many names, never keeps one).
bool MakePendingFile(PendingCreation& creation, std::uint64_t pid, std::string& name);

}  // namespace tobrino
