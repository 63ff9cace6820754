// Names on a POSIX system as the kernel resolves them: a folder opened once
// as a descriptor, and a name in it, looked at without following a link; a
// link the user gave followed one step at a time, each step opened by the
// kernel relative to the folder of the last, never put together into a path
// that is opened again.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <optional>
#include <string>

#include "conversion/platform.h"
#include "platform/owned.h"
#include "platform/writing_rules.h"

namespace tobrino {

struct DescriptorTraits {
  using Value = int;
  static int None() { return -1; }
  static void Close(int fd) { ::close(fd); }
};

// An open descriptor, closed with its owner.
using Descriptor = Owned<DescriptorTraits>;

// A name in an open folder.
struct Place {
  Descriptor folder;
  std::string name;   // one component, without a "/"
  std::string shown;  // the path as a message names it
};

// Where writing under a name leads, and what the rules decided there.
struct Resolved {
  Place place;
  // The folder of the name as given, before any link: where a pending file
  // goes when nothing is to be written where the links lead.
  Descriptor givenFolder;
  Entry entry;
  struct stat st {};  // of the entry, not following it (kind none: zeros)
  Decision decision;
  // The name the overwrite question gives: the file that would change, or
  // the link that leads nowhere.
  std::string asked;
};

// The folder of `path` opened, and the last component. A link as the last
// component of the folder is followed only where the writing rules allow it
// (not another's in a shared folder). nullopt with errno on failure.
std::optional<Place> OpenPlace(const std::string& path);

// What stands under `name` in `folder`, not following a link; `st` gets its
// status.
Entry LookAt(int folder, const std::string& name, struct stat& st);

// The facts of the folder open as `folder`.
Folder FolderFacts(int folder);

// Follows `path`, named as `naming` says, to the name where writing it
// leads, and decides there. A link of the system's own to an open file
// (/dev/stdout leads to /proc/self/fd/1) is the file the kernel opens
// through it: kStraight, at the link. nullopt with errno when a folder on the
// way cannot be opened.
std::optional<Resolved> Resolve(const std::string& path, Naming naming);

// The descriptor's file and the file under `name` in `folder` are one.
bool SameFile(int fd, int folder, const std::string& name);
// The same for the status of an open file.
bool SameFile(const struct stat& file, int folder, const std::string& name);

}  // namespace tobrino
