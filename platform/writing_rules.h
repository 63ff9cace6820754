// What writing a file under a name may do, decided from what a platform finds
// there: a new name, a replacement, a link followed or replaced, a device
// written straight, or a refusal. The same rules on every system; each body
// only gathers the facts and makes the step decided.
#pragma once

#include <cstdint>

#include "conversion/platform.h"

namespace tobrino {

// What stands under a name, the name itself (a link is not followed).
struct Entry {
  enum class Kind { kNone, kFile, kFolder, kLink, kDevice, kFifo, kSocket, kOther };
  Kind kind = Kind::kNone;
  std::uint32_t owner = 0;  // the user who owns it, where the system says
  // kFile: this user may write it, and it has a write permission at all (a
  // file that no one may write is not replaced, for a privileged user
  // either).
  bool writable = true;
  unsigned long writeError = 0;  // not writable: the system's own error, where it gave one
  std::uint32_t links = 1;       // kFile: its hard links
};

// The folder that holds the name.
struct Folder {
  std::uint32_t owner = 0;
  // Others than its owner may make names in it: writable by every user, or
  // sticky (each removes only his own) and writable by its group.
  bool shared = false;
};

// How the name was reached.
enum class Reach {
  kDerived,      // a name the program made
  kUser,         // a name the user gave
  kThroughLink,  // where a link that the user gave (or one it leads to) leads
};

Reach ReachOf(Naming naming);

// Why a name is not written.
enum class Denial {
  kNone,
  kDenied,    // a file that may not be written, or someone else's in a shared folder
  kIsFolder,  // a folder stands there
  kNotAFile,  // a device, a FIFO or a socket that the user did not name
  kNotFound,  // a link that leads nowhere
  kLoop,      // links that lead round in a circle, or too far
};

struct Decision {
  enum class Step {
    kCreate,    // a new name: made only while nothing else has it
    kReplace,   // the file, or the link as a name, replaced in one step
    kFollow,    // a link the user gave: what it leads to is written
    kStraight,  // a device, a FIFO or a socket the user named: written as it comes
    kRefuse,    // nothing is written; `denial` says why
  };
  Step step = Step::kRefuse;
  Denial denial = Denial::kNone;
  bool operator==(const Decision&) const = default;
};

// The step for `entry` in `folder`, for `user`. In a shared folder a file or
// a link that belongs neither to the user nor to the folder's owner is
// refused, as the system's own protection of such folders refuses to follow
// or open them for everyone, a privileged user included.
Decision DecideWrite(const Entry& entry, const Folder& folder, Reach reach, std::uint32_t user);

// Whether the overwrite question is asked before `decision`: for what a
// replacement would take away, and for what stands in its way (a folder, a
// file or link that may not be replaced); not for a device, a FIFO or a
// socket, written straight or not at all.
bool AskedAbout(const Decision& decision);

// The longest chain of links followed.
inline constexpr int kMostLinksFollowed = 40;

}  // namespace tobrino
