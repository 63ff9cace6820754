/*
 * Walks an output path to the name where writing would land, holding each folder as an open
 * descriptor, so that later steps reach the same folder even when its path has been renamed.
 * Resolve opens the first Place and then loops: LookAt takes the status of the name itself,
 * DecideWrite judges it with FolderFacts, and a link to be followed is read and opened relative to
 * its own folder. Failures are told through errno, which a caller must read before its next system
 * call. SameFile checks whether a name still stands for an open file.
 */
#include "platform/posix/names.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cerrno>

#include "platform/placing.h"

namespace tobrino {

namespace {

// O_PATH needs no read permission on the folder. Such a descriptor serves fstat and the calls
// relative to a folder, but not fsync, so flushing a folder takes another open of ".".
constexpr int kFolderFlags = O_PATH | O_DIRECTORY | O_CLOEXEC;

// The links of /proc (/dev/stdout leads there) name open files, not paths:
// only the kernel can follow them.
bool OnProcfs(int folder) {
  struct statfs fs;
  return ::fstatfs(folder, &fs) == 0 && fs.f_type == PROC_SUPER_MAGIC;
}

// Opens the folder `path` names relative to `base`. Its last component, where
// it is a link, is followed only where the rules allow (another's link in a
// shared folder is not).
Descriptor OpenFolder(int base, const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  const std::string last = slash == std::string::npos ? path : path.substr(slash + 1);
  if (last.empty() || last == "." || last == "..") {
    return Descriptor(::openat(base, path.empty() ? "." : path.c_str(), kFolderFlags));
  }
  // The folder above the last component: "x/y/z" gives "x/y", "/z" gives "/", and "z" gives ".".
  const std::string above = slash == std::string::npos ? "."
                            : slash == 0               ? "/"
                                                       : path.substr(0, slash);
  const Descriptor parent(::openat(base, above.c_str(), kFolderFlags));
  if (!parent) return Descriptor();
  Descriptor folder(::openat(parent.get(), last.c_str(), kFolderFlags | O_NOFOLLOW));
  // A link fails here with ENOTDIR or ELOOP, but a plain file gives ENOTDIR as well, so LookAt has
  // to tell them apart.
  if (folder || (errno != ENOTDIR && errno != ELOOP)) return folder;
  struct stat st;
  const Entry link = LookAt(parent.get(), last, st);
  if (link.kind != Entry::Kind::kLink) {
    errno = ENOTDIR;
    return Descriptor();
  }
  const Decision d = DecideWrite(link, FolderFacts(parent.get()), Reach::kThroughLink, ::geteuid());
  if (d.step == Decision::Step::kRefuse) {
    errno = static_cast<int>(ErrorOf(d.denial));
    return Descriptor();
  }
  return Descriptor(::openat(parent.get(), last.c_str(), kFolderFlags));
}

std::optional<Place> OpenPlaceAt(int base, const std::string& path, std::string shown) {
  if (path.empty()) {
    errno = ENOENT;
    return std::nullopt;
  }
  const std::size_t slash = path.find_last_of('/');
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  Descriptor folder = slash == std::string::npos ? Descriptor(::openat(base, ".", kFolderFlags))
                      : slash == 0               ? OpenFolder(base, "/")
                                                 : OpenFolder(base, path.substr(0, slash));
  if (!folder) return std::nullopt;
  // A path ending in "/" names the folder itself: "out/" becomes "." in out, which LookAt reports
  // as a folder.
  if (name.empty()) name.push_back('.');
  return Place{std::move(folder), std::move(name), std::move(shown)};
}

// The path a message shows for `text`, a link's content, read beside `shown`.
std::string ShownBeside(const std::string& shown, const std::string& text) {
  if (!text.empty() && text[0] == '/') return text;
  const std::size_t slash = shown.find_last_of('/');
  // For messages only: "out/a.au" with the link text "../b.au" shows as "out/../b.au".
  return slash == std::string::npos ? text : shown.substr(0, slash + 1) + text;
}

std::optional<std::string> LinkText(int folder, const std::string& name) {
  std::string text(256, '\0');
  for (;;) {
    const ssize_t n = ::readlinkat(folder, name.c_str(), text.data(), text.size());
    if (n < 0) return std::nullopt;
    // readlinkat cuts a long text without an error, so a result that fills the buffer may be
    // incomplete and is read again with twice the room, 512 bytes after 256.
    if (static_cast<std::size_t>(n) < text.size()) {
      text.resize(static_cast<std::size_t>(n));
      return text;
    }
    text.resize(text.size() * 2);
  }
}

}  // namespace

std::optional<Place> OpenPlace(const std::string& path) {
  return OpenPlaceAt(AT_FDCWD, path, path);
}

Entry LookAt(int folder, const std::string& name, struct stat& st) {
  st = {};
  Entry entry;
  if (::fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
    st = {};
    return entry;
  }
  using Kind = Entry::Kind;
  const mode_t type = st.st_mode & S_IFMT;
  entry.kind = type == S_IFREG                        ? Kind::kFile
               : type == S_IFDIR                      ? Kind::kFolder
               : type == S_IFLNK                      ? Kind::kLink
               : (type == S_IFCHR || type == S_IFBLK) ? Kind::kDevice
               : type == S_IFIFO                      ? Kind::kFifo
               : type == S_IFSOCK                     ? Kind::kSocket
                                                      : Kind::kOther;
  entry.owner = st.st_uid;
  entry.links = static_cast<std::uint32_t>(st.st_nlink);
  if (entry.kind == Kind::kFile) {
    // A file without a single write permission bit is read-only, for a
    // privileged user too.
    if ((st.st_mode & 0222) == 0) {
      entry.writeError = EACCES;
    } else if (::faccessat(folder, name.c_str(), W_OK, AT_EACCESS | AT_SYMLINK_NOFOLLOW) != 0) {
      entry.writeError = static_cast<unsigned long>(errno);
    }
    entry.writable = entry.writeError == 0;
  }
  return entry;
}

Folder FolderFacts(int folder) {
  struct stat st;
  if (::fstat(folder, &st) != 0) return Folder{};
  const bool sticky = (st.st_mode & S_ISVTX) != 0;
  // Mode 1777 and mode 1770 give true here, mode 0775 false: group write counts only together with
  // the sticky bit.
  return Folder{st.st_uid, (st.st_mode & S_IWOTH) != 0 || (sticky && (st.st_mode & S_IWGRP) != 0)};
}

std::optional<Resolved> Resolve(const std::string& path, Naming naming) {
  std::optional<Place> place = OpenPlace(path);
  if (!place) return std::nullopt;
  Resolved r;
  r.place = std::move(*place);
  // A duplicate, because `place` is replaced at each link while this one must stay with the first
  // folder.
  r.givenFolder = Descriptor(::fcntl(r.place.folder.get(), F_DUPFD_CLOEXEC, 0));
  Reach reach = ReachOf(naming);
  const std::uint32_t user = ::geteuid();
  for (int links = 0;; ++links) {
    const int folder = r.place.folder.get();
    r.entry = LookAt(folder, r.place.name, r.st);
    r.decision = DecideWrite(r.entry, FolderFacts(folder), reach, user);
    if (r.decision.step != Decision::Step::kFollow) {
      // A link to nowhere is asked about as the link it is.
      if (r.decision.denial != Denial::kNotFound) r.asked = r.place.shown;
      return r;
    }
    // Kept in case this link leads nowhere: the kNotFound end above leaves it alone, while another
    // end in the next round overwrites it.
    r.asked = r.place.shown;
    // As many links as the limit are followed and one more is refused, which also ends a circle of
    // links.
    if (links == kMostLinksFollowed) {
      r.decision = Decision{Decision::Step::kRefuse, Denial::kLoop};
      return r;
    }
    // Comes before LinkText because a link here may read "pipe:[1234]", which is no path. `place`
    // stays at the link, so that NewPendingFile can open through it.
    if (OnProcfs(folder)) {
      r.decision = Decision{Decision::Step::kStraight, Denial::kNone};
      return r;
    }
    const std::optional<std::string> text = LinkText(folder, r.place.name);
    if (!text) return std::nullopt;
    std::optional<Place> next = OpenPlaceAt(folder, *text, ShownBeside(r.place.shown, *text));
    if (!next) {
      // What the link leads to cannot be reached: it stays as it is.
      if (errno != ENOENT && errno != ENOTDIR) return std::nullopt;
      r.decision = Decision{Decision::Step::kRefuse, Denial::kNotFound};
      return r;
    }
    // The old folder is closed only now, since the next one was opened relative to it.
    r.place = std::move(*next);
    reach = Reach::kThroughLink;
  }
}

bool SameFile(int fd, int folder, const std::string& name) {
  struct stat st;
  return ::fstat(fd, &st) == 0 && SameFile(st, folder, name);
}

// A link put under the name has an inode of its own and does not match, even when it leads to the
// file.
bool SameFile(const struct stat& file, int folder, const std::string& name) {
  struct stat st;
  return ::fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
         st.st_dev == file.st_dev && st.st_ino == file.st_ino;
}

}  // namespace tobrino
